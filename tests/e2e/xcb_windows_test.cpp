// The new X layer's windows, made in this process over an xcb connection to a server of the
// test's own with a window manager: each kind of window the programs have, built from its
// real design, its properties as the window manager reads them, the states each window manager
// takes it on in, where it goes among two monitors, and the requests that made it, read on the
// wire.

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/about/Form1.h"
#include "display/shell/DisplayForm.h"
#include "harness/InputDriver.h"
#include "harness/Process.h"
#include "harness/ScreenReader.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "harness/WindowInspector.h"
#include "harness/XRelay.h"
#include "menu/shell/MenuWindowDesign.h"
#include "platform/xcb/WindowBuilder.h"
#include "tests/e2e/support/XcbClient.h"

namespace {

using namespace e2e;

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

// A program's icon table: two sizes, width, height and pixels each.
const std::vector<unsigned long> icon = [] {
    std::vector<unsigned long> table{2,          2, 0xFF102030, 0xFF405060, 0x80FFFFFF,
                                     0x00000000, 1, 1,          0xFFABCDEF};
    return table;
}();

// The connection the layer's windows are made on, as the connection room gives it: its atoms
// and its screen, asked here with replies the test waits for.
class Client {
public:
    explicit Client(const std::string& name) : connection_(ConnectOrFail(name))
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char* atom : windowAtomNames) {
            cookies.push_back(xcb_intern_atom(connection_, 0,
                                              static_cast<std::uint16_t>(std::strlen(atom)), atom));
        }
        std::vector<xcb_atom_t> atoms;
        for (const auto cookie : cookies) {
            atoms.push_back(Own(xcb_intern_atom_reply(connection_, cookie, nullptr))->atom);
        }
        const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_visualtype_t* visual = nullptr;
        for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == screen.root_visual) {
                    visual = v.data;
                }
            }
        }
        context_ = {WindowAtomsFrom(atoms),
                    {screen.root, visual, screen.black_pixel, screen.white_pixel},
                    {"zorv5", icon}};
        builder_ = std::make_unique<WindowBuilder>(connection_, context_);
    }
    ~Client() { xcb_disconnect(connection_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    operator xcb_connection_t*() const { return connection_; }
    const WindowBuilder& Builder() const { return *builder_; }
    const WindowAtoms& Atoms() const { return context_.atoms; }

    void Sync() const { RoundTrip(connection_); }
    // Every error the server sent so far; events are dropped.
    std::vector<int> Errors() const { return ErrorsSoFar(connection_); }

    struct Property {
        xcb_atom_t type = 0;
        int format = 0;
        std::string bytes;
        std::vector<std::uint32_t> Items() const
        {
            std::vector<std::uint32_t> items(bytes.size() / 4);
            std::memcpy(items.data(), bytes.data(), items.size() * 4);
            return items;
        }
    };
    Property Read(xcb_window_t window, xcb_atom_t property) const
    {
        auto reply = Own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, property, XCB_ATOM_ANY, 0, 1 << 20), nullptr));
        if (!reply) {
            return {};
        }
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return {reply->type, reply->format,
                std::string(data,
                            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())))};
    }

private:
    xcb_connection_t* connection_;
    WindowBuilder::Context context_;
    std::unique_ptr<WindowBuilder> builder_;
};

constexpr int twipsPerPixel = 15;
// The design sizes at 96 dpi: the menu window's client area and its menu bar, the dialog's.
constexpr Size menuWindowSize{312, 213 + 25};
constexpr Size dialogSize{312, 144};

FormDesign MenuMain() { return MenuWindowDesign({"zorv2", {{"mnuAbout", "&About"}}}); }
FormDesign Display() { return FullScreenDesign({"zorv5 \xE2\x97\x8F", MakeColor(0, 0, 0)}); }
FormDesign About() { return Form1(true).Design(); }

PixelRect AsPixels(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
Rect AsRect(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

// What the connection room would have read of the server, here from the harness.
WindowStartFacts FactsOf(const VirtualDisplay& display, Point pointer)
{
    WindowStartFacts facts;
    facts.twipsPerPixel = twipsPerPixel;
    facts.screen = {0, 0, display.Width(), display.Height()};
    for (const Monitor& monitor : display.Monitors()) {
        facts.monitors.push_back({monitor.x, monitor.y, monitor.width, monitor.height});
    }
    // icewm names its work area only once its taskbar is up, which on a loaded machine comes
    // after it manages windows.
    if (display.Manager() == WindowManager::Icewm) {
        const Rect screen{0, 0, display.Width(), display.Height()};
        WaitUntil(
            [&] {
                const std::optional<Rect> work = display.Windows().WorkArea();
                return work && *work != screen;
            },
            "icewm's work area, less its taskbar");
    }
    if (const auto work = display.Windows().WorkArea()) {
        facts.desktopWorkArea = AsPixels(*work);
    }
    facts.pointerX = pointer.x;
    facts.pointerY = pointer.y;
    return facts;
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// The programs' three kinds of window, under one window manager: the property each is read by.
class XcbWindowProperties : public testing::Test {
protected:
    XcbWindowProperties() : client(display.Name()) {}

    BuiltWindow Shown(const FormDesign& design, const WindowStartFacts& facts,
                      xcb_window_t owner = XCB_WINDOW_NONE)
    {
        BuiltWindow built = client.Builder().Build(design, facts, owner);
        client.Builder().Map(built);
        display.Windows().WaitForWindow(design.caption);
        return built;
    }

    VirtualDisplay display;
    Client client;
};

TEST_F(XcbWindowProperties, EveryWindowIsNamedClassedOwnedByThisProcessAndClosable)
{
    WindowStartFacts facts = FactsOf(display, {500, 400});
    const BuiltWindow main = Shown(Display(), facts);
    WindowInspector windows = display.Windows();
    facts.mainWindowPlace = AsPixels(windows.Geometry(main.window));
    facts.mainWindowFullScreen = true;
    const BuiltWindow about = Shown(About(), facts, main.window);
    const BuiltWindow menu = Shown(MenuMain(), facts);
    const WindowAtoms& atoms = client.Atoms();
    for (const auto& [built, caption] : {std::pair{main, Display().caption},
                                         {about, About().caption},
                                         {menu, MenuMain().caption}}) {
        SCOPED_TRACE(caption);
        const xcb_window_t window = built.window;
        EXPECT_EQ(windows.Name(window), caption) << "_NET_WM_NAME, in UTF-8";
        const Client::Property name = client.Read(window, XCB_ATOM_WM_NAME);
        EXPECT_EQ(name.type, XCB_ATOM_STRING);
        // Latin-1 holds no circle: its place is marked.
        EXPECT_EQ(name.bytes, caption == Display().caption ? "zorv5 ?" : caption);
        EXPECT_EQ(windows.Class(window), (WindowClass{"zorv5", "Zorv5"}));
        EXPECT_EQ(client.Read(window, XCB_ATOM_WM_CLIENT_MACHINE).bytes, HostName());
        EXPECT_EQ(client.Read(window, atoms.netWmPid).Items(),
                  std::vector<std::uint32_t>{static_cast<std::uint32_t>(getpid())});
        const std::vector<std::string> protocols = windows.Protocols(window);
        EXPECT_EQ(std::set<std::string>(protocols.begin(), protocols.end()),
                  (std::set<std::string>{"WM_DELETE_WINDOW", "WM_TAKE_FOCUS"}));
        const std::vector<std::uint32_t> hints = client.Read(window, XCB_ATOM_WM_HINTS).Items();
        ASSERT_GE(hints.size(), 2u);
        EXPECT_TRUE(hints[0] & 1) << "the input hint is given";
        EXPECT_EQ(hints[1], 1u) << "and takes the keyboard";
        const Client::Property iconProperty = client.Read(window, atoms.netWmIcon);
        EXPECT_EQ(iconProperty.type, XCB_ATOM_CARDINAL);
        std::vector<std::uint32_t> expected(icon.begin(), icon.end());
        EXPECT_EQ(iconProperty.Items(), expected);
        EXPECT_EQ(windows.AtomNames(window, "_NET_WM_WINDOW_TYPE"),
                  std::set<std::string>{built.window == about.window
                                            ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                            : "_NET_WM_WINDOW_TYPE_NORMAL"});
    }
    EXPECT_EQ(client.Errors(), std::vector<int>());
}

TEST_F(XcbWindowProperties, EachKindAsksForItsOwnPlaceSizeStatesAndTitleBar)
{
    const Point pointer{100, 600};
    WindowStartFacts facts = FactsOf(display, pointer);
    const BuiltWindow main = Shown(Display(), facts);
    WindowInspector windows = display.Windows();
    facts.mainWindowPlace = AsPixels(windows.Geometry(main.window));
    facts.mainWindowFullScreen = true;
    const BuiltWindow about = Shown(About(), facts, main.window);
    const BuiltWindow menu = Shown(MenuMain(), facts);

    // The display: the screen from (0, 0) as its own place, no decoration, full screen with no
    // taskbar entry.
    SizeHints hints = windows.NormalHints(main.window);
    EXPECT_EQ(hints.position, (Point{0, 0}));
    EXPECT_EQ(hints.min, std::nullopt);
    const std::optional<MotifHints> bare = windows.Motif(main.window);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->flags & 2) << "decorations given";
    EXPECT_EQ(bare->decorations, 0u);
    EXPECT_TRUE(windows.HasState(main.window, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(windows.HasState(main.window, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(windows.TransientFor(main.window), std::nullopt);

    // The dialog: fixed at its size, centred, move and close only, over the display.
    hints = windows.NormalHints(about.window);
    EXPECT_EQ(hints.min, dialogSize);
    EXPECT_EQ(hints.max, dialogSize);
    const PixelRect work =
        WorkAreaOf({0, 0, display.Width(), display.Height()}, facts.desktopWorkArea);
    EXPECT_EQ(hints.position, (Point{work.x + (work.width - dialogSize.width) / 2,
                                     work.y + (work.height - dialogSize.height) / 2}));
    const std::optional<MotifHints> motif = windows.Motif(about.window);
    ASSERT_TRUE(motif);
    EXPECT_EQ(motif->flags, 3u);
    EXPECT_EQ(motif->functions, (1u << 2) | (1u << 5)) << "move and close";
    EXPECT_EQ(motif->decorations, (1u << 1) | (1u << 3) | (1u << 4)) << "border, title, menu";
    EXPECT_EQ(windows.TransientFor(about.window), std::optional<XWindow>(main.window));
    EXPECT_TRUE(windows.HasState(about.window, "_NET_WM_STATE_SKIP_TASKBAR"));

    // The menu window: its design size, placed by the window manager, as small as it lets the
    // user make it, an ordinary title bar, maximized.
    hints = windows.NormalHints(menu.window);
    EXPECT_EQ(hints.position, std::nullopt);
    EXPECT_EQ(hints.min, (Size{1, 1}));
    EXPECT_EQ(hints.max, std::nullopt);
    EXPECT_EQ(windows.Motif(menu.window), std::nullopt);
    EXPECT_EQ(windows.TransientFor(menu.window), std::nullopt);
    EXPECT_FALSE(windows.HasState(menu.window, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(client.Errors(), std::vector<int>());
}

// Until its first draw the server paints a window with the design's background as it maps it;
// after, it leaves what the window shows.
TEST_F(XcbWindowProperties, TheServerPaintsTheBackgroundUntilTheFirstDraw)
{
    const WindowStartFacts facts = FactsOf(display, {10, 10});
    FormDesign dialog = About();
    const BuiltWindow about = Shown(dialog, facts);
    WindowInspector windows = display.Windows();
    ScreenReader screen = display.Screen();
    const Rect place = windows.WaitUntilStill(about.window);
    const Color grey = WindowBuilder::defaultBackground;
    const Rgb background{grey.red, grey.green, grey.blue};
    screen.WaitUntil(
        place,
        [&](const Image& image) { return image.Count(background) == place.width * place.height; },
        "the default background, unasked");

    const xcb_gcontext_t gc = xcb_generate_id(client);
    const std::uint32_t red = client.Builder().PixelOf(MakeColor(255, 0, 0));
    xcb_create_gc(client, gc, about.window, XCB_GC_FOREGROUND, &red);
    const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(place.width),
                              static_cast<std::uint16_t>(place.height)};
    const Rgb drawn{255, 0, 0};
    // Cleared, as an expose would have it, before the first draw and after it.
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first ? "after the first draw" : "before it");
        xcb_poly_fill_rectangle(client, about.window, gc, 1, &all);
        if (first) {
            client.Builder().FirstDrawn(about);
        }
        xcb_clear_area(client, 0, about.window, 0, 0, 0, 0);
        client.Sync();
        EXPECT_EQ(screen.Count(place, first ? drawn : background), place.width * place.height);
    }
    xcb_free_gc(client, gc);
    EXPECT_EQ(client.Errors(), std::vector<int>());
}

// Each window manager takes each window on in its states: the menu window maximized and
// restorable to its design size, the display full screen with no frame, the dialogs fixed,
// centred and without a taskbar entry, the display's over it.
struct ManagerRow {
    WindowManager manager;
    // It gives a pager's resize request whatever size it asks, whatever the window's limits.
    bool resizesPastLimits;
};

std::ostream& operator<<(std::ostream& out, const ManagerRow& row) { return out << row.manager; }

const ManagerRow managerRows[] = {
    {WindowManager::Openbox, false},  {WindowManager::Xfwm4, false},
    {WindowManager::Metacity, false}, {WindowManager::Icewm, true},
    {WindowManager::Fluxbox, true},   {WindowManager::Kwin, false},
    {WindowManager::Mutter, false},
};

class XcbWindowsUnder : public testing::TestWithParam<ManagerRow> {};

TEST_P(XcbWindowsUnder, EachWindowIsTakenOnInItsStates)
{
    const ManagerRow& row = GetParam();
    VirtualDisplay display({.manager = row.manager});
    Client client(display.Name());
    WindowInspector windows = display.Windows();
    const Point pointer{700, 500};
    display.Input().MoveTo(pointer);
    WindowStartFacts facts = FactsOf(display, pointer);
    const WindowBuilder& builder = client.Builder();

    const BuiltWindow main = builder.Build(Display(), facts);
    builder.Map(main);
    windows.WaitForWindow(Display().caption);
    windows.WaitForState(main.window, "_NET_WM_STATE_FULLSCREEN");
    const Rect screen{0, 0, display.Width(), display.Height()};
    windows.WaitUntil(
        main.window, [&](const Rect& r) { return r == screen; }, "the whole screen");
    EXPECT_EQ(windows.FrameGeometry(main.window), screen) << "no frame";

    facts.mainWindowPlace = AsPixels(windows.Geometry(main.window));
    facts.mainWindowFullScreen = true;
    const BuiltWindow about = builder.Build(About(), facts, main.window);
    builder.Map(about);
    windows.WaitForWindow(About().caption);
    windows.WaitForState(about.window, "_NET_WM_STATE_SKIP_TASKBAR");
    EXPECT_EQ(windows.WaitUntilStill(about.window).Dimensions(), dialogSize);
    EXPECT_EQ(OffCentre(windows, about.window,
                        AsRect(WorkAreaOf(AsPixels(screen), facts.desktopWorkArea))),
              "");
    // Fixed: a request for another size, as a pager makes it, leaves it as it is.
    // Fixed: no action of the window manager's resizes it or maximizes it.
    const std::set<std::string> actions =
        windows.AtomNames(about.window, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE"));
    for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
        EXPECT_FALSE(actions.contains(action)) << action;
    }
    // A pager's request for another size, which most window managers hold to the limits.
    windows.RequestSize(about.window, {500, 400});
    const Size asked = windows.WaitUntilStill(about.window).Dimensions();
    EXPECT_EQ(asked, row.resizesPastLimits ? (Size{500, 400}) : dialogSize);

    const BuiltWindow menu = builder.Build(MenuMain(), facts);
    builder.Map(menu);
    windows.WaitForWindow(MenuMain().caption);
    windows.WaitForState(menu.window, "_NET_WM_STATE_MAXIMIZED_VERT");
    windows.WaitForState(menu.window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    windows.WaitUntil(
        menu.window, [&](const Rect& r) { return r.width > menuWindowSize.width * 2; },
        "the maximized size");
    windows.RequestMaximized(menu.window, false);
    windows.WaitUntil(
        menu.window, [&](const Rect& r) { return r.Dimensions() == menuWindowSize; },
        "the design size, restored");

    // The menu window's dialog belongs to no window, and still has no taskbar entry.
    facts.mainWindowPlace = AsPixels(windows.Geometry(menu.window));
    facts.mainWindowFullScreen = false;
    const BuiltWindow menuAbout = builder.Build(About(), facts);
    builder.Map(menuAbout);
    WaitUntil([&] { return windows.Viewable(menuAbout.window); }, "the menu window's dialog");
    windows.WaitForState(menuAbout.window, "_NET_WM_STATE_SKIP_TASKBAR");
    EXPECT_EQ(windows.TransientFor(menuAbout.window), std::nullopt);
    EXPECT_EQ(windows.WaitUntilStill(menuAbout.window).Dimensions(), dialogSize);
    EXPECT_EQ(OffCentre(windows, menuAbout.window,
                        AsRect(WorkAreaOf(AsPixels(screen), facts.desktopWorkArea))),
              "");
    EXPECT_EQ(client.Errors(), std::vector<int>());
}

INSTANTIATE_TEST_SUITE_P(Desktops, XcbWindowsUnder, testing::ValuesIn(managerRows),
                         [](const auto& info) { return NameOf(info.param.manager); });

// Two monitors, each row a server the window manager honours (Xvfb's monitors for openbox
// and icewm, an output a monitor for the others): the display on the pointer's monitor at its
// size, full screen there with no frame, and its dialog centred on that monitor's work area
// wherever the pointer went meanwhile.
struct MonitorsRow {
    WindowManager manager;
    const char* layout;
    std::vector<Monitor> monitors;
    std::size_t start; // the pointer's monitor as the display starts
};

std::ostream& operator<<(std::ostream& out, const MonitorsRow& row)
{
    return out << row.manager << " " << row.layout;
}

const std::vector<Monitor> primaryLeft{{0, 0, 1024, 768, true}, {1024, 0, 1280, 1024}};
// The monitor at the origin is not the primary, which the server lists first.
const std::vector<Monitor> leftOfPrimary{{0, 0, 1024, 768}, {1024, 0, 1280, 1024, true}};

const MonitorsRow monitorsRows[] = {
    {WindowManager::Openbox, "PrimaryLeft", primaryLeft, 1},
    {WindowManager::Openbox, "LeftOfPrimary", leftOfPrimary, 0},
    {WindowManager::Icewm, "LeftOfPrimary", leftOfPrimary, 0},
    {WindowManager::Xfwm4, "PrimaryLeft", primaryLeft, 1},
    {WindowManager::Xfwm4, "LeftOfPrimary", leftOfPrimary, 0},
    {WindowManager::Kwin, "LeftOfPrimary", leftOfPrimary, 0},
    {WindowManager::Mutter, "PrimaryLeft", primaryLeft, 1},
    {WindowManager::Mutter, "LeftOfPrimary", leftOfPrimary, 0},
};

// The monitors in the server's own order, which names them to the window manager, as xrandr
// lists them: " 0: +*NAME W/mmxH/mm+X+Y  OUTPUT".
std::vector<PixelRect> ServerMonitors(const VirtualDisplay& display)
{
    const RunResult listed =
        RunToEnd("xrandr", LaunchOptions{.args = {"--listmonitors"}, .display = display.Name()});
    std::istringstream lines(listed.stdoutText);
    std::vector<PixelRect> monitors;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            PixelRect m;
            if (std::sscanf(word.c_str(), "%d/%*dx%d/%*d+%d+%d", &m.width, &m.height, &m.x, &m.y) ==
                4) {
                monitors.push_back(m);
                break;
            }
        }
    }
    return monitors;
}

class XcbWindowsOnMonitors : public testing::TestWithParam<MonitorsRow> {};

TEST_P(XcbWindowsOnMonitors, DisplayCoversThePointersMonitorAndItsDialogIsCentredThere)
{
    const MonitorsRow& row = GetParam();
    const bool outputs =
        row.manager != WindowManager::Openbox && row.manager != WindowManager::Icewm;
    VirtualDisplay display(
        {.manager = row.manager,
         .monitors = row.monitors,
         .monitorServer = outputs ? MonitorServer::XorgDummy : MonitorServer::Xvfb});
    Client client(display.Name());
    WindowInspector windows = display.Windows();
    const Monitor& start = row.monitors[row.start];
    const Monitor& away = row.monitors[1 - row.start];
    const Rect own{start.x, start.y, start.width, start.height};
    const Rect other{away.x, away.y, away.width, away.height};
    display.Input().MoveTo(own.Centre());
    WindowStartFacts facts = FactsOf(display, own.Centre());
    facts.monitors = ServerMonitors(display);
    ASSERT_EQ(facts.monitors.size(), 2u);
    const BuiltWindow main = client.Builder().Build(Display(), facts);
    client.Builder().Map(main);
    windows.WaitForWindow(Display().caption);
    windows.WaitForState(main.window, "_NET_WM_STATE_FULLSCREEN");
    windows.WaitUntil(
        main.window, [&](const Rect& r) { return r == own; }, "its monitor");
    EXPECT_EQ(windows.FrameGeometry(main.window), own) << "no frame";

    display.Input().MoveTo(other.Centre());
    facts.pointerX = other.Centre().x;
    facts.pointerY = other.Centre().y;
    facts.mainWindowPlace = AsPixels(windows.Geometry(main.window));
    facts.mainWindowFullScreen = true;
    const BuiltWindow about = client.Builder().Build(About(), facts, main.window);
    client.Builder().Map(about);
    windows.WaitForWindow(About().caption);
    const Rect work = AsRect(WorkAreaOf(AsPixels(own), facts.desktopWorkArea));
    EXPECT_EQ(OffCentre(windows, about.window, work), "");
    EXPECT_EQ(client.Errors(), std::vector<int>());
}

INSTANTIATE_TEST_SUITE_P(Layouts, XcbWindowsOnMonitors, testing::ValuesIn(monitorsRows),
                         [](const auto& info) {
                             return NameOf(info.param.manager) + "_" + info.param.layout;
                         });

// Building and showing every kind of window waits for nothing and holds nobody: no request is
// answered with a reply, none grabs the server. Read on the wire through a relay.
TEST(XcbWindowRequests, NoGrabAndNoReply)
{
    const std::vector<Monitor> monitors{{0, 0, 1024, 768, true}, {1024, 0, 1024, 768}};
    VirtualDisplay display({.monitors = monitors});
    XRelay relay(display.Name(), {});
    Client client(relay.Name());
    WindowStartFacts facts = FactsOf(display, {1500, 300});
    client.Sync(); // the start's replies are in
    const std::size_t before = relay.Requests().size();

    const WindowBuilder& builder = client.Builder();
    const BuiltWindow main = builder.Build(Display(), facts);
    builder.Map(main);
    facts.mainWindowPlace = PixelRect{1024, 0, 1024, 768};
    facts.mainWindowFullScreen = true;
    const BuiltWindow about = builder.Build(About(), facts, main.window);
    builder.Map(about);
    const BuiltWindow menu = builder.Build(MenuMain(), facts);
    builder.Map(menu);
    builder.FirstDrawn(main);
    xcb_flush(client);
    client.Sync();

    const std::multiset<std::string> sent = SentWithoutReplies(relay, before);
    EXPECT_EQ(sent.count("GrabServer"), 0u);
    EXPECT_EQ(sent.count("CreateWindow"), 3u);
    EXPECT_EQ(sent.count("MapWindow"), 3u);
    // The menu window's maximize, after its map request.
    EXPECT_EQ(sent.count("SendEvent"), 1u);
    EXPECT_EQ(client.Errors(), std::vector<int>());
    display.Windows().WaitForWindow(MenuMain().caption);
}

} // namespace
