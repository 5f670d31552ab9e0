// Input floods: thousands of key presses and clicks in a few seconds, at each program while it
// draws. Whatever arrives, the displays keep one About dialog that still answers, and the menu
// programs take menu commands inside their pumps and resizes in the middle without harm.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/keysym.h>

#include <chrono>
#include <iostream>

namespace robustness {
namespace {

constexpr int kInputs = 5000; // key presses and clicks, together
constexpr int kKeysPerClick = 10;

// Points on the left and right of the screen, clear of the About dialog in its centre.
Point AwayFromTheDialog(int i, const Rect& screen)
{
    const int column = i % 8;
    const int x = column < 4 ? 20 + column * 60 : screen.width - 20 - (column - 4) * 60;
    const int y = 20 + (i * 37) % (screen.height - 40);
    return {x, y};
}

struct FloodReport {
    int inputs = 0;
    int mostDialogs = 0;                   // the largest number of About dialogs seen at any check
    std::chrono::milliseconds took{};      // to send
    std::chrono::milliseconds delivered{}; // until the server had delivered the last event
};

std::ostream& operator<<(std::ostream& out, const FloodReport& r)
{
    return out << r.inputs << " inputs sent in " << r.took.count() << " ms, delivered after "
               << r.delivered.count() << " ms, at most " << r.mostDialogs
               << " About dialog(s) at a time";
}

// The window manager deals with the clicks one by one, while the program draws: in zorv9
// every click that comes after the last frame plays the animation again, and a loaded
// server then takes tens of milliseconds a click.
const Duration kDrain = Scaled(150s);

// Waits until `window` has been the topmost client for `quiet` without a break.
void WaitUntilInFrontFor(const WindowInspector& windows, XWindow window, Duration quiet)
{
    auto since = std::chrono::steady_clock::now();
    bool inFront = false;
    WaitUntil(
        [&] {
            const auto stacking = windows.ClientsStacking();
            const bool now = !stacking.empty() && stacking.back() == window;
            if (now && !inFront) {
                since = std::chrono::steady_clock::now();
            }
            inFront = now;
            return inFront && std::chrono::steady_clock::now() - since >= quiet;
        },
        "the About dialog to stay in front", kDrain);
}

bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Whether the picture in `area` changes within the default timeout.
void ExpectStillDrawing(const ScreenReader& screen, const Rect& area, const std::string& what)
{
    const Image before = screen.Grab(area);
    screen.WaitUntil(
        area, [&](const Image& now) { return now != before; }, what);
}

class DisplayFlood : public E2eTest, public ::testing::WithParamInterface<Program> {};

TEST_P(DisplayFlood, KeepsOneAboutDialogThatStillAnswers)
{
    const Program& program = GetParam();
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    const Rect screen = windows.Geometry(main);
    ScreenReader reader = Desktop().Screen();
    // Drawing has begun: something other than the background shows.
    reader.WaitUntil(
        screen, [&](const Image& i) { return i.Colours().size() > 1; }, "the first drawing",
        DefaultTimeout());

    Flood flood(Desktop());
    FloodReport report;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInputs; ++i) {
        // Mostly keys: the window manager takes each click on its own, one round trip at a
        // time, behind whatever the program is drawing.
        if (i % kKeysPerClick != 0) {
            flood.Tap(HarmlessKey(static_cast<unsigned>(i)));
        } else {
            flood.MoveTo(AwayFromTheDialog(i / kKeysPerClick, screen));
            flood.Click(1 + (i / kKeysPerClick) % 3);
        }
        if (i % 500 == 499) {
            flood.Sync();
            ASSERT_TRUE(app.Running())
                << "after " << i + 1 << " inputs: " << app.Ended()->Describe() << "\n"
                << app.Stderr();
            report.mostDialogs = std::max(report.mostDialogs, AboutDialogs(windows));
        }
    }
    flood.Sync();
    report.inputs = kInputs;
    report.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    flood.WaitUntilDelivered({screen.width - 3, screen.height - 3}, kDrain);
    report.delivered = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << "[ robustness ] " << program.name << ": " << report << "\n";

    const XWindow about = windows.WaitForWindow("About");
    // The last clicks raised the main window: the dialog comes back in front, and stays.
    WaitUntilInFrontFor(windows, about, 1s);
    EXPECT_LE(report.mostDialogs, 1);
    EXPECT_EQ(AboutDialogs(windows), 1);
    ASSERT_TRUE(app.Running()) << app.Stderr();
    ExpectNoErrorReports(app.Stderr(), program.name);

    if (std::string(program.name) != "zorv9") { // the tunnel stops after its last frame
        ExpectStillDrawing(reader, {screen.x, screen.y, 200, 200},
                           std::string(program.name) + " drawing behind the dialog");
    }

    PressAboutOk(Desktop());
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayFlood,
                         ::testing::Values(ProgramNamed("zorv5"), ProgramNamed("zorv9"),
                                           ProgramNamed("zorv6")),
                         ProgramTestName);

// The menu programs: menu commands by their access keys, painting drags, clicks on the
// drawing area, About now and then, and the window resized by the window manager in the
// middle of it all. Most commands arrive while an earlier one is still drawing, so those of
// zorv1 land inside "Cr&ystal"'s pumps.
class MenuFlood : public E2eTest, public ::testing::WithParamInterface<Program> {
protected:
    // Where the flood presses the mouse: in the drawing area within the smallest size the
    // window is given, low enough below the menu bar that a click aimed at the maximized
    // window (whose client area starts 21 pixels higher) still lands below it once restored.
    static Rect ClickArea(const Rect& client) { return {client.x + 20, client.y + 55, 240, 140}; }

    // Where the pointer goes to mark the end of what was sent: on the drawing area at every
    // place the window is given, left of every click and drag; off the desktop, where a press
    // the window manager still holds back would open its menu.
    static constexpr Point kMarker{5, 235};

    // The Color menu, which both programs share: one of its sixteen items by the keyboard.
    static int ChooseColour(Flood& flood, int i)
    {
        flood.AltTap(XK_c);
        for (int down = 0; down < i % 15; ++down) {
            flood.Tap(XK_Down);
        }
        flood.Tap(XK_Return);
        return 3 + i % 15;
    }

    // One burst of the program's own commands; returns the presses and clicks it sent.
    int Burst(Flood& flood, int i, const Rect& client)
    {
        const Rect area = ClickArea(client);
        const Point inside{area.x + (i * 53) % area.width, area.y + (i * 31) % area.height};
        if (std::string(GetParam().name) == "zorv2") {
            switch (i % 6) {
            case 0: // a painting drag with one of the three buttons
            case 1: {
                const int button = 1 + i % 3;
                flood.MoveTo(inside);
                flood.Button(button, true);
                for (int step = 1; step <= 8; ++step) {
                    flood.MoveTo({inside.x + step * 5, inside.y + step * 3});
                }
                flood.Button(button, false);
                return 1;
            }
            case 2:
                flood.AltTap(XK_b);
                flood.Tap(XK_1 + static_cast<unsigned long>(i % 5));
                return 3;
            case 3: return ChooseColour(flood, i);
            case 4:
                flood.AltTap(XK_l); // Clear
                return 2;
            default:
                if (i % 60 == 5) {
                    flood.AltTap(XK_a); // About: the dialog takes the keys until a click
                    return 2;
                }
                flood.MoveTo(inside);
                flood.Click(1);
                return 1;
            }
        }
        switch (i % 7) {
        case 0:
        case 1:
            flood.AltTap(XK_i);
            flood.Tap(XK_y); // Crystal
            return 3;
        case 2:
            flood.AltTap(XK_i);
            flood.Tap(XK_l); // Circle
            return 3;
        case 3: return ChooseColour(flood, i);
        case 4:
            flood.AltTap(XK_i);
            flood.Tap(XK_c); // Clear
            return 3;
        case 5:
            if (i % 70 == 5) {
                flood.AltTap(XK_a);
                return 2;
            }
            flood.Tap(HarmlessKey(static_cast<unsigned>(i)));
            return 1;
        default:
            flood.MoveTo(inside);
            flood.Click(1 + i % 3); // no handler: brings the keys back to the main window
            return 1;
        }
    }
};

TEST_P(MenuFlood, SurvivesCommandsInsideItsPumpsAndResizesInTheMiddle)
{
    const Program& program = GetParam();
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");

    Flood flood(Desktop());
    FloodReport report;
    const auto start = std::chrono::steady_clock::now();
    const Size sizes[] = {{500, 400}, {300, 200}, {800, 600}};
    const Point kCorner{0, 40}; // the client area's, below the frame's title bar
    const int fullWidth = windows.Geometry(main).width;
    int resizes = 0;
    for (int i = 0; report.inputs < kInputs; ++i) {
        const Rect client = windows.Geometry(main);
        report.inputs += Burst(flood, i, client);
        if (i % 40 == 39) {
            // The window manager resizes while commands are still on their way. Its
            // click-to-focus grab holds the pointer's events back, one click at a time, so
            // clicks aimed at the window as it was still land after the resize: the window's
            // top-left corner stays put, and they find its drawing area at every size, never the
            // desktop, whose menu would take the keys that follow. There they are also far from
            // the About dialog in the screen's centre, whose frame would take them for its own.
            flood.Flush();
            if (resizes % 4 == 3) {
                windows.RequestMaximized(main, true);
                windows.WaitUntil(
                    main, [&](const Rect& r) { return r.width == fullWidth; },
                    "the window maximized again");
            } else {
                const Size size = sizes[resizes % 4];
                windows.RequestMaximized(main, false);
                windows.RequestGeometry(main, {kCorner.x, kCorner.y, size.width, size.height});
                windows.WaitUntil(
                    main,
                    [&](const Rect& r) {
                        return r.x == kCorner.x && r.y == kCorner.y && r.Dimensions() == size;
                    },
                    "the window resized in the top-left corner");
            }
            ++resizes;
            const Rect clicked = ClickArea(windows.Geometry(main));
            for (XWindow about : windows.VisibleTopLevels("About")) {
                const Rect frame = windows.FrameGeometry(about);
                ASSERT_FALSE(Overlap(frame, clicked))
                    << "the About dialog's frame " << frame << " lies over the clicks' " << clicked;
            }
            flood.Sync();
            ASSERT_TRUE(app.Running())
                << "after " << report.inputs << " inputs: " << app.Ended()->Describe() << "\n"
                << app.Stderr();
            report.mostDialogs = std::max(report.mostDialogs, AboutDialogs(windows));
        }
    }
    // A dropdown may still be open.
    flood.Tap(XK_Escape);
    flood.Tap(XK_Escape);
    flood.Sync();
    report.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    flood.WaitUntilDelivered(kMarker, kDrain);
    report.delivered = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << "[ robustness ] " << program.name << ": " << report << ", " << resizes
              << " resizes\n";
    ASSERT_TRUE(app.Running()) << app.Stderr();
    EXPECT_LE(report.mostDialogs, 1);
    EXPECT_LE(AboutDialogs(windows), 1);

    // The window still does what its menu says: Clear erases, and the next figure or mark
    // shows. Settled at the restored size first, clear of any About dialog in the centre.
    windows.RequestMaximized(main, false);
    windows.RequestGeometry(main, {0, 40, 300, 250});
    const Rect client = windows.WaitUntil(
        main, [](const Rect& r) { return r.x == 0 && r.width == 300 && r.height == 250; },
        "the window at 300x250 in the top-left corner");
    windows.Activate(main);
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active again");
    InputDriver input = Desktop().Input();
    ScreenReader screen = Desktop().Screen();
    const bool paint = std::string(program.name) == "zorv2";
    // The drawing area lies below the menu bar.
    const Rect canvas{client.x, client.y + 30, 300, 220};
    const Rgb black{0, 0, 0};
    // Clear until the picture stays black: a command still on its way may draw once more.
    WaitUntil(
        [&] {
            input.Chord({"Alt_L", paint ? "l" : "i"});
            if (!paint) {
                input.Tap("c");
            }
            return screen.WaitUntilStill(canvas, 300ms).Colours() == std::set<Rgb>{black};
        },
        "the cleared drawing area to stay black");
    if (paint) {
        input.Drag(main, InputDriver::Line({100, 100}, {200, 100}, 10));
    } else {
        input.Chord({"Alt_L", "i"});
        input.Tap("l"); // Circle: concentric rings about the centre
    }
    screen.WaitUntil(
        canvas, [&](const Image& i) { return i.Count(black) < canvas.width * canvas.height; },
        "a mark or a figure after the flood");
    ExpectNoErrorReports(app.Stderr(), program.name);

    // The program still ends as it should: its last window closed.
    for (XWindow about : windows.VisibleTopLevels("About")) {
        windows.Close(about);
    }
    windows.WaitUntilNoWindow("About");
    windows.Close(main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(MenuPrograms, MenuFlood,
                         ::testing::Values(ProgramNamed("zorv2"), ProgramNamed("zorv1")),
                         ProgramTestName);

} // namespace
} // namespace robustness
