// The programs on servers with several monitors: one table of layouts and window managers,
// each row a server the window manager honours (Xvfb's monitors for openbox and icewm,
// Xorg's dummy outputs for xfwm4, mutter and kwin_x11), the cases a user of such a desktop
// sees: a display covers the monitor it started on and draws nowhere else, and every About
// dialog opens centred on its program's monitor, wherever the pointer is.

#include "tests/e2e/support/E2e.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// The harness's servers report 96 dpi: 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int kMenuBar = 25;
constexpr Size kMenuClient{4680 / kTwipsPerPixel, 3195 / kTwipsPerPixel + kMenuBar};
constexpr Size kAboutClient{4680 / kTwipsPerPixel, 2160 / kTwipsPerPixel};

struct Layout {
    const char* name;
    std::vector<Monitor> monitors;
    // Where the program starts (the pointer's monitor then) and the monitor the user looks
    // at otherwise: the pointer's when the dialog opens, or where a window is moved.
    size_t start;
    size_t other;
};

const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts = {
        {"TwoEqual", {{0, 0, 1024, 768, true}, {1024, 0, 1024, 768}}, 1, 0},
        {"WideBesideSquare", {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024}}, 1, 0},
        // The monitor at the origin is not the primary: a window placed at (0, 0) by a
        // window manager's own rule would still land on the primary.
        {"LeftOfPrimary", {{0, 0, 1024, 768}, {1024, 0, 1280, 1024, true}}, 0, 1},
        {"AbovePrimary", {{0, 0, 1024, 768}, {0, 768, 1280, 1024, true}}, 0, 1},
        {"Three", {{0, 0, 1024, 768}, {1024, 0, 1280, 1024, true}, {2304, 0, 1024, 768}}, 2, 0},
    };
    return layouts;
}

const Layout& LayoutNamed(const std::string& name)
{
    for (const Layout& layout : Layouts()) {
        if (layout.name == name) {
            return layout;
        }
    }
    Fail("no layout " + name);
}

Rect RectOf(const Monitor& monitor)
{
    return {monitor.x, monitor.y, monitor.width, monitor.height};
}

std::string Describe(const Rect& rect)
{
    std::ostringstream out;
    out << rect;
    return out.str();
}

Rect Intersection(const Rect& a, const Rect& b)
{
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// Empty where the two pictures of one area are alike; else how many pixels differ, and the
// colours the second shows there.
std::string Changes(const Image& before, const Image& after)
{
    std::set<Rgb> colours;
    int changed = 0;
    for (int y = 0; y < before.Height(); ++y) {
        for (int x = 0; x < before.Width(); ++x) {
            if (before.At(x, y) != after.At(x, y)) {
                ++changed;
                colours.insert(after.At(x, y));
            }
        }
    }
    if (changed == 0) {
        return "";
    }
    std::ostringstream out;
    out << changed << " pixels drawn on, in";
    for (const Rgb& colour : colours) {
        out << " " << colour;
    }
    return out.str();
}

struct Row {
    WindowManager manager;
    std::string layout;
};

// Every layout under one window manager of each server kind; under the others the layouts
// where they were seen to differ: a monitor at the origin that is not the primary (openbox
// and icewm placed a window there by their own rule), and monitors of unequal sizes.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> all;
        for (const Layout& layout : Layouts()) {
            all.push_back({WindowManager::Openbox, layout.name});
            all.push_back({WindowManager::Xfwm4, layout.name});
        }
        for (const WindowManager manager : {WindowManager::Icewm}) {
            all.push_back({manager, "LeftOfPrimary"});
            all.push_back({manager, "AbovePrimary"});
        }
        for (const WindowManager manager : {WindowManager::Mutter, WindowManager::Kwin}) {
            all.push_back({manager, "WideBesideSquare"});
            all.push_back({manager, "LeftOfPrimary"});
        }
        return all;
    }();
    return rows;
}

MonitorServer ServerFor(WindowManager manager)
{
    return manager == WindowManager::Openbox || manager == WindowManager::Icewm
               ? MonitorServer::Xvfb
               : MonitorServer::XorgDummy;
}

std::string RowName(const testing::TestParamInfo<Row>& info)
{
    return NameOf(info.param.manager) + "_" + info.param.layout;
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.manager << " " << row.layout; }

struct Program {
    const char* label;
    const char* path;
    const char* caption;
};

// Each row runs one display and one menu program, taken in turn down the table, so that
// every program meets several layouts and window managers without each row running all five.
const Program kDisplays[] = {
    {"zorv5", ZORV5_PATH, "zorv5"}, {"zorv9", ZORV9_PATH, "zorv1"}, {"zorv6", ZORV6_PATH, "Form1"}};
const Program kMenus[] = {{"zorv2", ZORV2_PATH, "zorv2"}, {"zorv1", ZORV1_PATH, "zorv1"}};

class Monitors : public E2eTest, public testing::WithParamInterface<Row> {
protected:
    const Layout& TheLayout() { return LayoutNamed(GetParam().layout); }

    size_t RowIndex()
    {
        const auto& rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].manager == GetParam().manager && rows[i].layout == GetParam().layout) {
                return i;
            }
        }
        Fail("row not in the table");
    }

    VirtualDisplay& Start()
    {
        VirtualDisplay& display = StartDesktop({.manager = GetParam().manager,
                                                .monitors = TheLayout().monitors,
                                                .monitorServer = ServerFor(GetParam().manager)});
        // icewm names its work area only once its taskbar is up, which on a loaded machine
        // comes after it manages windows: read before, the monitors' shares would take in the
        // taskbar, whose meters and clock keep changing. (kwin_x11 names none on several
        // monitors.)
        if (GetParam().manager == WindowManager::Icewm) {
            const Rect screen{0, 0, ScreenWidthOf(TheLayout().monitors),
                              ScreenHeightOf(TheLayout().monitors)};
            WaitUntil(
                [&] {
                    const std::optional<Rect> work = display.Windows().WorkArea();
                    return work && *work != screen;
                },
                "icewm's work area, less its taskbar");
        }
        return display;
    }

    Rect MonitorRect(size_t index) { return RectOf(TheLayout().monitors.at(index)); }

    // The monitor's part of the desktop's work area: where its panels leave room.
    Rect WorkAreaOf(size_t index)
    {
        const Rect monitor = MonitorRect(index);
        const std::optional<Rect> desktop = Desktop().Windows().WorkArea();
        if (!desktop) {
            return monitor;
        }
        const Rect left = Intersection(monitor, *desktop);
        return left.width > 0 && left.height > 0 ? left : monitor;
    }

    void PointerTo(size_t monitor) { Desktop().Input().MoveTo(MonitorRect(monitor).Centre()); }

    // Empty where the dialog's client area is centred in `area` (within its frame's borders,
    // as the window manager may keep the client or the frame where it was asked to be).
    std::string OffCentre(XWindow dialog, const Rect& area)
    {
        WindowInspector windows = Desktop().Windows();
        const Rect client = windows.WaitUntilStill(dialog);
        const Rect frame = windows.FrameGeometry(dialog);
        const Point centre = area.Centre();
        if (std::abs(client.Centre().x - centre.x) <= 1 + (frame.width - client.width) / 2 &&
            std::abs(client.Centre().y - centre.y) <= 1 + (frame.height - client.height)) {
            return "";
        }
        std::ostringstream out;
        out << "client " << client << ", frame " << frame << ", centre of " << area;
        return out.str();
    }
};

TEST_P(Monitors, ADisplayCoversItsMonitorDrawsOnlyThereAndCentresItsDialogThere)
{
    const Program& program = kDisplays[RowIndex() % std::size(kDisplays)];
    VirtualDisplay& display = Start();
    const Layout& layout = TheLayout();
    const Rect own = MonitorRect(layout.start);
    WindowInspector windows = display.Windows();
    ScreenReader screen = display.Screen();
    PointerTo(layout.start);

    Launch(program.path);
    const XWindow main = windows.WaitForWindow(program.caption);
    windows.WaitUntil(
        main, [&](const Rect& r) { return r == own; }, "the display over monitor " + Describe(own));
    EXPECT_EQ(windows.FrameGeometry(main), own) << "no frame around the picture";
    EXPECT_TRUE(windows.HasState(main, "_NET_WM_STATE_FULLSCREEN"));
    screen.WaitUntil(
        own, [](const Image& i) { return i.Colours().size() > 1; }, "the display's picture");
    // The other monitors as the desktop shows them, less its panels (a clock may tick there).
    // Taken once the display's picture shows: a compositing desktop (mutter) may paint its
    // own background only moments after it manages the screen, and has by then.
    std::vector<std::pair<Rect, Image>> others;
    for (size_t i = 0; i < layout.monitors.size(); ++i) {
        if (i != layout.start) {
            const Rect area = WorkAreaOf(i);
            others.emplace_back(area, screen.WaitUntilStill(area));
        }
    }

    // The dialog opened from the keyboard with the pointer on another monitor.
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the display active");
    PointerTo(layout.other);
    display.Input().Tap("a");
    const XWindow dialog = WaitForAbout(display);
    EXPECT_EQ(OffCentre(dialog, WorkAreaOf(layout.start)), "");
    // All that time the display and its dialog drew on their monitor alone.
    for (const auto& [area, before] : others) {
        EXPECT_EQ(Changes(before, screen.Grab(area)), "") << "monitor area " << area;
    }
}

TEST_P(Monitors, AMenuWindowMaximizesToOneMonitorRestoresAndCentresItsDialogOnItsOwn)
{
    const Program& program = kMenus[RowIndex() % std::size(kMenus)];
    VirtualDisplay& display = Start();
    const Layout& layout = TheLayout();
    WindowInspector windows = display.Windows();
    PointerTo(layout.other);
    Launch(program.path);
    const XWindow main = windows.WaitForWindow(program.caption);
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
    // Maximized: over one monitor's work area, all of its width, none of the next. The client
    // area is what counts: some window managers hang a maximized window's borders over the
    // monitor's edges.
    // Settled: a window manager resizes the client and moves its frame in steps, and under
    // load the client was read at its new size while its frame was still where it had been.
    windows.WaitUntil(
        main, [&](const Rect& r) { return r.width > kMenuClient.width * 2; }, "the maximized size");
    const Rect maximized = windows.WaitUntilStill(main);
    const Rect frame = windows.FrameGeometry(main);
    bool onOne = false;
    for (size_t i = 0; i < layout.monitors.size(); ++i) {
        const Rect work = WorkAreaOf(i);
        if (work.Contains(maximized)) {
            onOne = true;
            EXPECT_GE(maximized.width, work.width - (frame.width - maximized.width) - 2)
                << "client " << maximized << ", frame " << frame << " in " << work;
        }
    }
    EXPECT_TRUE(onOne) << "maximized frame " << frame << " (client " << maximized
                       << ") on no single monitor";

    windows.RequestMaximized(main, false);
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT", false);
    windows.WaitUntil(
        main, [&](const Rect& r) { return r.Dimensions() == kMenuClient; }, "the design size");

    // Moved to the other monitor by the user, the pointer left on the first.
    const Rect target = WorkAreaOf(layout.start);
    windows.RequestGeometry(main,
                            {target.x + 60, target.y + 60, kMenuClient.width, kMenuClient.height});
    windows.WaitUntil(
        main, [&](const Rect& r) { return target.Contains(r); },
        "the window on monitor " + Describe(target));
    windows.WaitUntilStill(main);
    PointerTo(layout.other);
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");
    display.Input().Chord({"Alt_L", "a"});
    const XWindow dialog = WaitForAbout(display);
    EXPECT_EQ(OffCentre(dialog, target), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, Monitors, testing::ValuesIn(Rows()), RowName);

// Monitors unplugged, plugged back and made primary while a display runs, under one window
// manager of each server kind, and a tiling one.
class Hotplug : public Monitors {};

TEST_P(Hotplug, ADisplayStaysOverAMonitorThatIsThereDrawnAndItsDialogCentredThere)
{
    VirtualDisplay& display = Start();
    const Layout& layout = TheLayout();
    WindowInspector windows = display.Windows();
    ScreenReader screen = display.Screen();
    PointerTo(layout.start);
    Launch(ZORV5_PATH);
    const XWindow main = windows.WaitForWindow("zorv5");
    windows.WaitUntil(
        main, [&](const Rect& r) { return r == MonitorRect(layout.start); }, "its monitor");

    std::vector<std::optional<Monitor>> slots(layout.monitors.begin(), layout.monitors.end());
    const Monitor own = layout.monitors[layout.start];
    std::vector<Rect> shown;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"its monitor unplugged", [&] { slots[layout.start].reset(); }},
        {"its monitor plugged back", [&] { slots[layout.start] = own; }},
        {"its monitor made primary",
         [&] {
             for (std::optional<Monitor>& slot : slots) {
                 slot->primary = false;
             }
             slots[layout.start]->primary = true;
         }},
    };
    Rect covered;
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        make();
        ChangeMonitors(display.Name(), ServerFor(GetParam().manager), slots);
        shown.clear();
        for (const std::optional<Monitor>& slot : slots) {
            if (slot) {
                shown.push_back(RectOf(*slot));
            }
        }
        windows.WaitUntil(
            main,
            [&](const Rect& r) { return std::find(shown.begin(), shown.end(), r) != shown.end(); },
            "the display over a monitor that is there");
        covered = windows.WaitUntilStill(main);
        screen.WaitUntil(
            covered, [](const Image& i) { return i.Colours().size() > 1; },
            "the display's circles");
    }

    if (GetParam().manager == WindowManager::I3) {
        // Its keyboard follows the pointer, and it gives it to the workspace it opens on the
        // monitor plugged back: the user opens the dialog with a click on the display. It
        // places the dialog by itself (wherever the program asks), so this shows what the user
        // sees, not the program's choice of monitor.
        display.Input().ClickAt(main, {40, 40});
    } else {
        // The pointer on the monitor plugged back, which a server that shrank its screen had
        // moved it off: the dialog goes on its program's monitor, not the pointer's.
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "the display active");
        PointerTo(layout.start);
        display.Input().Tap("a");
    }
    const XWindow dialog = WaitForAbout(display);
    const std::optional<Rect> desktop = windows.WorkArea();
    Rect work = desktop ? Intersection(covered, *desktop) : covered;
    if (work.width == 0 || work.height == 0) {
        work = covered;
    }
    EXPECT_EQ(OffCentre(dialog, work), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, Hotplug,
                         testing::Values(Row{WindowManager::Openbox, "TwoEqual"},
                                         Row{WindowManager::Xfwm4, "TwoEqual"},
                                         Row{WindowManager::I3, "TwoEqual"}),
                         RowName);

} // namespace
