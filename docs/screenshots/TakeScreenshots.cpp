// Takes the README's screenshots: each program on a virtual screen of its own, put in a typical
// state with synthetic input as a user would, then the screen saved as a small palette PNG.
//
//     take_screenshots [folder]     (default: docs/ in the source tree)
//
// Not a test: it asserts nothing about the programs, and ctest does not run it. A step that
// cannot be done (a window that never comes, a menu that never closes) stops it with the
// harness's message and the program's stderr, and exit status 1.

#include "harness/Harness.h"

// After the harness: Xlib's macros (None, Bool) would break other headers.
#include <X11/Xlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kLightCyan = Rgb::FromHex(0x00FFFF);
constexpr Rgb kLightRed = Rgb::FromHex(0xFF0000);
constexpr Rgb kLightMagenta = Rgb::FromHex(0xFF00FF);
constexpr Rgb kLightYellow = Rgb::FromHex(0xFFFF00);

// Places in the Color dropdown, top first.
constexpr int kLightCyanItem = 11;
constexpr int kLightRedItem = 12;
constexpr int kLightMagentaItem = 13;
constexpr int kLightYellowItem = 14;

bool Drawn(const Image& image) { return image.Count(kBlack) < image.Width() * image.Height(); }

// One program running on its own screen.
class Session {
public:
    Session(const std::string& program, Size screen)
        : display({.width = screen.width, .height = screen.height}), app(display.Launch(program))
    {
    }

    VirtualDisplay display;
    ChildProcess app;
    XWindow main = 0;

    Rect Whole() const { return {0, 0, display.Width(), display.Height()}; }

    // The main window up, maximized to the whole work area and holding the keyboard focus.
    void WaitForMaximizedWindow(const std::string& name)
    {
        WindowInspector windows = display.Windows();
        main = windows.WaitForWindow(name);
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
        const Rect workArea = windows.WorkArea().value();
        WaitUntil([&] { return windows.FrameGeometry(main) == workArea; },
                  "the frame of " + name + " to fill the work area");
        WaitUntil([&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
                  name + " to have the focus");
    }

    // The drawing area of a menu window: the client below the menu bar, whose first black
    // row (right across) is the area's first.
    Rect DrawingArea() const
    {
        const Rect client = display.Windows().Geometry(main);
        const Image still = display.Screen().WaitUntilStill(client);
        for (int y = 0; y < still.Height(); ++y) {
            if (still.Count(kBlack, {0, y, still.Width(), 1}) == still.Width()) {
                return {client.x, client.y + y, client.width, client.height - y};
            }
        }
        Fail("no black drawing area below the menu bar");
    }

    void Menu(const std::string& letter) { display.Input().Chord({"Alt_L", letter}); }

    // Once a dropdown has gone, the toolkit is busy for a moment and pointer motion that piles
    // up meanwhile reaches the window as one move, so the hand waits until all is quiet.
    void WaitForMenusClosed()
    {
        WaitUntil([&] { return display.Windows().Popups().empty(); }, "the dropdown to close");
        display.Screen().WaitUntilStill(Whole());
    }

    void MenuItem(const std::string& menu, const std::string& item)
    {
        Menu(menu);
        WaitUntil([&] { return !display.Windows().Popups().empty(); },
                  "the dropdown after Alt+" + menu);
        display.Input().Tap(item);
        WaitForMenusClosed();
    }

    void ChooseColour(int place)
    {
        Menu("c");
        WaitUntil([&] { return !display.Windows().Popups().empty(); }, "the Color dropdown");
        for (int i = 0; i < place; ++i) {
            display.Input().Tap("Down");
        }
        display.Input().Tap("Return");
        WaitForMenusClosed();
    }

    // The screen once nothing has changed on it for `quiet`.
    Image Settled(Duration quiet = 500ms, Duration timeout = DefaultTimeout())
    {
        return display.Screen().WaitUntilStill(Whole(), quiet, timeout);
    }

    // A display that draws without end: the picture once the first drawing shows and the
    // program has then drawn on for `span`, as much as a user would see by then.
    Image After(Duration span)
    {
        ScreenReader screen = display.Screen();
        screen.WaitUntil(Whole(), Drawn, "the first drawing");
        std::this_thread::sleep_for(span);
        return screen.GrabAll();
    }

    // The picture once `part` of the screen has been drawn on.
    Image Covered(double part)
    {
        const Rect whole = Whole();
        const int wanted = static_cast<int>(part * whole.width * whole.height);
        return display.Screen().WaitUntil(
            whole,
            [&](const Image& i) { return i.Width() * i.Height() - i.Count(kBlack) >= wanted; },
            "the screen " + std::to_string(std::lround(100 * part)) + "% covered");
    }
};

// A stroke of the brush: the pointer moved along `shape` (t from 0 to 1 gives a point in the
// drawing area, in parts of its width and height) with a button held, in `moves` moves short
// enough that the dots of the brush touch.
struct Stroke {
    int colourItem;
    Rgb colour;
    int brushDigit;
    int button;
    int moves;
    std::function<std::pair<double, double>(double)> shape;
};

const std::vector<Stroke>& PaintStrokes()
{
    static const std::vector<Stroke> strokes = {
        {kLightRedItem, kLightRed, 2, 1, 180,
         [](double t) {
             return std::pair{0.08 + 0.84 * t, 0.3 + 0.16 * std::sin(t * 3 * std::numbers::pi)};
         }},
        {kLightCyanItem, kLightCyan, 4, 3, 110,
         [](double t) {
             const double angle = t * 2 * std::numbers::pi * 0.92;
             return std::pair{0.3 + 0.16 * std::cos(angle), 0.68 + 0.2 * std::sin(angle)};
         }},
        {kLightCyanItem, kLightCyan, 2, 1, 120,
         [](double t) {
             return std::pair{0.58 + 0.3 * t, 0.85 - 0.3 * std::sin(t * std::numbers::pi)};
         }},
    };
    return strokes;
}

Image PosePaint(Session& s)
{
    s.WaitForMaximizedWindow("zorv2");
    const Rect area = s.DrawingArea();
    const Rect client = s.display.Windows().Geometry(s.main);
    std::optional<Stroke> last;
    for (const Stroke& stroke : PaintStrokes()) {
        if (!last || last->colourItem != stroke.colourItem) {
            s.ChooseColour(stroke.colourItem);
        }
        if (!last || last->brushDigit != stroke.brushDigit) {
            s.MenuItem("b", std::to_string(stroke.brushDigit));
        }
        std::vector<Point> path;
        for (int i = 0; i <= stroke.moves; ++i) {
            const auto [u, v] = stroke.shape(static_cast<double>(i) / stroke.moves);
            path.push_back({static_cast<int>(std::lround(u * area.width)),
                            area.y - client.y + static_cast<int>(std::lround(v * area.height))});
        }
        s.display.Input().Drag(s.main, path, stroke.button);
        const Point end{client.x + path.back().x, client.y + path.back().y};
        s.display.Screen().WaitForPixel(end, stroke.colour);
        last = stroke;
    }
    return s.Settled();
}

Image PosePattern(Session& s)
{
    s.WaitForMaximizedWindow("zorv1");
    const Rect area = s.DrawingArea();
    ScreenReader screen = s.display.Screen();
    s.ChooseColour(kLightYellowItem);
    s.MenuItem("i", "l");
    screen.WaitUntil(
        area, [](const Image& i) { return i.Count(kLightYellow) > 0; }, "the circles");
    // The next dropdown erases what it covered when it closes: the screen is wide enough that
    // the Color dropdown stays clear of the circles, and the diamonds come after it.
    s.ChooseColour(kLightMagentaItem);
    s.MenuItem("i", "y");
    screen.WaitUntil(
        area, [](const Image& i) { return i.Count(kLightMagenta) > 0; }, "the diamonds");
    return s.Settled();
}

Image PoseCircles(Session& s) { return s.After(3s); }

// The animation runs for a while, longer on a loaded machine; its last frame then stands.
Image PoseTunnel(Session& s) { return s.Settled(Scaled(1500ms), Scaled(120s)); }

// A couple of seconds fill the screen: a picture with black between the dots shows what they
// are, and stays small.
Image PosePoints(Session& s) { return s.Covered(0.2); }

struct Shot {
    std::string name; // of the program and of its PNG
    std::string path;
    Size screen;
    Image (*pose)(Session&);
};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : ZORV_DOCS_DIR;
    const std::vector<Shot> shots = {
        {"zorv2", ZORV2_PATH, {800, 600}, PosePaint},
        {"zorv1", ZORV1_PATH, {960, 600}, PosePattern},
        {"zorv5", ZORV5_PATH, {800, 600}, PoseCircles},
        {"zorv9", ZORV9_PATH, {800, 600}, PoseTunnel},
        {"zorv6", ZORV6_PATH, {800, 600}, PosePoints},
    };
    std::filesystem::create_directories(folder);
    int failures = 0;
    for (const Shot& shot : shots) {
        const std::filesystem::path png = folder / (shot.name + ".png");
        std::optional<Session> session;
        try {
            session.emplace(shot.path, shot.screen);
            const Image picture = shot.pose(*session);
            picture.SavePng(png.string());
            std::cout << png.string() << " (" << std::filesystem::file_size(png) << " bytes)\n";
        } catch (const std::exception& e) {
            ++failures;
            std::cerr << "take_screenshots: " << shot.name << ": " << e.what() << "\n";
            if (session) {
                std::cerr << shot.name << " stderr:\n" << session->app.Stderr() << "\n";
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
