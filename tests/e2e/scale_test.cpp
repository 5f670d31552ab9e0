// Windows at the resolutions users' desktops give them, and as small as a user can make them:
// the menu bar and the controls' text grow with the windows, the programs' drawing stays in
// pixels, and zorv1's figures fit a drawing area of a few pixels.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrightWhite = Rgb::FromHex(0xFFFFFF);

// What a desktop that scales publishes (xrdb writes this property).
void SetDesktopResources(const VirtualDisplay& display, const std::string& resources)
{
    XChangeProperty(display.Connection(), display.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    display.Sync();
}

// Rows from the top of a picture until the first one that is black all across.
int RowsAboveBlack(const Image& image)
{
    for (int y = 0; y < image.Height(); ++y) {
        if (image.Count(kBlack, {0, y, image.Width(), 1}) == image.Width()) {
            return y;
        }
    }
    return image.Height();
}

// Where text is inked within `within` (image coordinates): the box of its dark pixels.
std::optional<Rect> Ink(const Image& image, Rect within)
{
    int left = within.x + within.width;
    int top = within.y + within.height;
    int right = -1;
    int bottom = -1;
    for (int y = within.y; y < within.y + within.height; ++y) {
        for (int x = within.x; x < within.x + within.width; ++x) {
            const Rgb c = image.At(x, y);
            if (c.r + c.g + c.b < 3 * 96) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// A design rectangle in twips, in pixels at `dpi`.
Rect InPixels(Rect twips, double dpi)
{
    const auto px = [&](int t) { return static_cast<int>(std::lround(t * dpi / 1440)); };
    return {px(twips.x), px(twips.y), px(twips.width), px(twips.height)};
}

class Scale : public E2eTest {
protected:
    WindowInspector Windows() { return Desktop().Windows(); }
    ScreenReader Screen() { return Desktop().Screen(); }

    void WaitUntilActive(XWindow window)
    {
        WaitUntil([&] { return Windows().ActiveWindow() == window; },
                  "window " + Windows().Name(window) + " to be active");
    }

    // The program's main window, maximized at start, then restored.
    XWindow StartRestored(const std::string& program, const std::string& caption)
    {
        Launch(program);
        const XWindow main = Windows().WaitForWindow(caption);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        const Placement maximized = Windows().PlacementWhenStill(main);
        Windows().RequestMaximized(main, false);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT", false);
        Windows().WaitUntil(
            main, [&](const Rect& r) { return r.width < Desktop().Width(); }, "the normal size");
        EXPECT_TRUE(
            StatesKeptBut(maximized, Windows().PlacementWhenStill(main),
                          {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));
        WaitUntilActive(main);
        return main;
    }
};

TEST_F(Scale, MenuBarAndDialogTextFollowTheDesktopsResolutionElseTheServers)
{
    const struct {
        int serverDpi;
        std::optional<std::string> xftDpi;
        double dpi; // what the windows follow
    } cases[] = {
        {96, std::nullopt, 96}, {144, std::nullopt, 144}, {192, std::nullopt, 192},
        {96, "144", 144},       {96, "192", 192},         {192, "96", 96},
    };
    // Text at 96 dpi, the measure of the others.
    std::optional<Rect> label96;
    std::optional<Rect> caption96;
    for (const auto& c : cases) {
        SCOPED_TRACE("server at " + std::to_string(c.serverDpi) + " dpi, Xft.dpi " +
                     c.xftDpi.value_or("unset"));
        const double scale = c.dpi / 96;
        VirtualDisplay& display = StartDesktop({.dpi = c.serverDpi});
        if (c.xftDpi) {
            SetDesktopResources(display, "Xft.antialias:\t1\nXft.dpi:\t" + *c.xftDpi + "\n");
        }
        const XWindow main = StartRestored(ZORV2_PATH, "zorv2");
        const Rect client = Windows().Geometry(main);
        EXPECT_NEAR(client.width, 4680 * c.dpi / 1440, 2) << "the drawing area in twips";
        const Image window = Screen().WaitUntilStill(client);
        // The bar's lowest row is as black as the picture below it.
        EXPECT_NEAR(RowsAboveBlack(window) + 1, 25 * scale, 1) << "the menu bar's height";

        Desktop().Input().Chord({"Alt_L", "a"});
        const XWindow dialog = Windows().WaitForWindow("About");
        WaitUntilActive(dialog);
        const Rect about = Windows().Geometry(dialog);
        EXPECT_NEAR(about.width, 4680 * c.dpi / 1440, 2);
        EXPECT_NEAR(about.height, 2160 * c.dpi / 1440, 2);
        const Image shown = Screen().WaitUntilStill(about);
        // Label2, and the OK button's caption inside its frame.
        const std::optional<Rect> label = Ink(shown, InPixels({240, 600, 4215, 255}, c.dpi));
        Rect button = InPixels({1920, 1440, 855, 375}, c.dpi);
        const int frame = static_cast<int>(std::lround(4 * scale));
        button = {button.x + frame, button.y + frame, button.width - 2 * frame,
                  button.height - 2 * frame};
        const std::optional<Rect> caption = Ink(shown, button);
        ASSERT_TRUE(label.has_value()) << "Label2 shows no text";
        ASSERT_TRUE(caption.has_value()) << "OK shows no text";
        if (!label96) {
            label96 = label;
            caption96 = caption;
            continue;
        }
        // Text scales with its hinting a pixel or two off the exact ratio.
        EXPECT_NEAR(label->width, label96->width * scale, 0.08 * label96->width * scale)
            << "Label2's text";
        EXPECT_NEAR(label->height, label96->height * scale, 2 + 0.1 * label96->height * scale)
            << "Label2's text";
        EXPECT_NEAR(caption->height, caption96->height * scale, 2 + 0.1 * caption96->height * scale)
            << "OK's caption";
        EXPECT_NEAR(caption->width, caption96->width * scale, 2 + 0.1 * caption96->width * scale)
            << "OK's caption";
    }
}

// The pixels of a row of the drawing area that a figure must cover (true) or leave black.
std::vector<std::pair<Point, bool>> Row(int y, int width, const std::function<bool(int x)>& white)
{
    std::vector<std::pair<Point, bool>> pixels;
    for (int x = 0; x < width; ++x) {
        pixels.emplace_back(Point{x, y}, white(x));
    }
    return pixels;
}

TEST_F(Scale, Zorv1DrawsItsFiguresOnAsSmallAnAreaAsTheUserMakes)
{
    // Through the centre row: circles every 3 pixels out to the largest that fits; the
    // crystal's corners every 2 pixels (its pen width rounds to 0 and draws as 1), but for
    // the centre, drawn in the initial black pen.
    std::vector<std::pair<Point, bool>> dotOnly;
    for (int y = 0; y < 5; ++y) {
        for (const auto& pixel : Row(y, 5, [&](int x) { return x == 3 && y == 3; })) {
            dotOnly.push_back(pixel);
        }
    }
    const struct {
        Size area;
        std::string command;
        std::string letter;
        std::vector<std::pair<Point, bool>> pixels;
    } cases[] = {
        {{5, 5}, "Circ&le", "l", dotOnly},
        {{100, 100},
         "Circ&le",
         "l",
         Row(50, 100, [](int x) { return std::abs(x - 50) % 3 == 0 && std::abs(x - 50) <= 48; })},
        {{5, 5}, "Cr&ystal", "y", {{{0, 3}, true}, {{3, 0}, true}, {{0, 0}, false}}},
        {{100, 100}, "Cr&ystal", "y", Row(50, 100, [](int x) { return x % 2 == 0 && x != 50; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " on " + std::to_string(c.area.width) + " x " +
                     std::to_string(c.area.height));
        StartDesktop({});
        const XWindow main = StartRestored(ZORV1_PATH, "zorv1");
        const int menuBar = Windows().Geometry(main).height - 3195 / 15;
        const Rect small{20, 40, c.area.width, menuBar + c.area.height};
        Windows().RequestGeometry(main, small);
        Windows().WaitUntil(
            main, [&](const Rect& r) { return r == small; }, "the window made small");
        const Rect area{small.x, small.y + menuBar, c.area.width, c.area.height};
        Screen().WaitUntil(
            area, [](const Image& i) { return i.Count(kBlack) == i.Width() * i.Height(); },
            "the small drawing area to be black");

        Desktop().Input().Chord({"Alt_L", "i"});
        Desktop().Input().Tap(c.letter);
        Screen().WaitUntil(
            area, [](const Image& i) { return i.Count(kBrightWhite) > 0; }, "the figure");
        const Image figure = Screen().WaitUntilStill(area);
        for (const auto& [at, white] : c.pixels) {
            EXPECT_EQ(figure.At(at.x, at.y), white ? kBrightWhite : kBlack) << "at " << at;
        }
        if (HasFailure() && figure.Width() <= 10) {
            std::string rows;
            for (int y = 0; y < figure.Height(); ++y) {
                for (int x = 0; x < figure.Width(); ++x) {
                    rows += figure.At(x, y) == kBlack ? '.' : '#';
                }
                rows += '\n';
            }
            ADD_FAILURE() << "the drawing area:\n" << rows;
        }
    }
}

} // namespace
