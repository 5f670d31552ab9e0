// zorv1, the pattern program, as a user meets it: the real executable on a private X server
// with the window manager, driven from the keyboard, its figures read back from the screen and
// compared with the geometry its drawing area's size gives.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace e2e {

// Names the screen in a failure message instead of its bytes.
void PrintTo(const DisplayOptions& screen, std::ostream* out)
{
    *out << screen.width << "x" << screen.height;
}

} // namespace e2e

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrightWhite = Rgb::FromHex(0xFFFFFF);

// The Color menu's items have no access keys: the arrow keys reach them by their place in
// the dropdown, 1 at the top.
struct ColourItem {
    const char* caption;
    int place;
    Rgb rgb;
};
constexpr ColourItem kLightRed{"Light Red", 12, Rgb::FromHex(0xFF0000)};
constexpr ColourItem kLightGreen{"Light Green", 10, Rgb::FromHex(0x00FF00)};

// The harness's server runs at 96 dpi: 15 twips to the pixel.
constexpr int kTwipsPerPixel = 15;

// The pixel that the window layer draws a coordinate on: the nearest, halves up.
int PixelOf(double coordinate) { return static_cast<int>(std::floor(coordinate + 0.5)); }

// What the pattern window works out from the size of its drawing area, in the area's pixels.
struct Geometry {
    int width = 0;
    int height = 0;

    float Cx() const { return static_cast<float>(width) / 2; }
    float Cy() const { return static_cast<float>(height) / 2; }
    Point CentrePixel() const { return {PixelOf(Cx()), PixelOf(Cy())}; }
    // Half the smaller side: no circle is larger.
    float Limit() const { return Cx() > Cy() ? Cy() : Cx(); }
    int LargestRadius() const { return 3 * static_cast<int>(Limit() / 3); }
    // The smaller side over 250, halves to even (the default rounding mode).
    int CrystalPenWidth() const
    {
        const int side = Cy() > Cx() ? width : height;
        return static_cast<int>(std::nearbyint(side / 250.0));
    }

    // The four corners of the diamond of step k (0, 2, ..., 50) as pixels: left, top, right,
    // bottom. Corners on the far edges (step 50) lie just outside the area and are moved onto
    // its last column or row, which the line's round join still covers.
    std::vector<Point> DiamondCorners(int k) const
    {
        const double r = k / 50.0;
        const auto near = [&](float centre) { return static_cast<float>((1 - r) * centre); };
        const auto far = [&](float centre) { return static_cast<float>((1 + r) * centre); };
        const Point c = CentrePixel();
        const auto inside = [&](Point p) {
            return Point{std::clamp(p.x, 0, width - 1), std::clamp(p.y, 0, height - 1)};
        };
        return {inside({PixelOf(near(Cx())), c.y}), inside({c.x, PixelOf(near(Cy()))}),
                inside({PixelOf(far(Cx())), c.y}), inside({c.x, PixelOf(far(Cy()))})};
    }
};

std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    return out << g.width << "x" << g.height;
}

// Collects the pixels that differ from what was expected and says which, a few at most.
class Mismatches {
public:
    void Check(const Image& image, Point at, Rgb expected, const std::string& what)
    {
        const Rgb seen = image.At(at.x, at.y);
        if (seen == expected) {
            return;
        }
        if (++count_ <= kShown) {
            text_ << "\n  " << what << " at " << at << ": " << seen << ", expected " << expected;
        }
    }
    bool Empty() const { return count_ == 0; }
    std::string Describe() const
    {
        return std::to_string(count_) + " pixels differ:" + text_.str() +
               (count_ > kShown ? "\n  ..." : "");
    }

private:
    static constexpr int kShown = 12;
    int count_ = 0;
    std::ostringstream text_;
};

// A dropdown opens as two popups: the title's highlight over the bar and, below it, the list of
// items. The list, once both are shown.
std::optional<Rect> OpenDropdown(const VirtualDisplay& display)
{
    const std::vector<Rect> popups = display.Windows().Popups();
    std::optional<Rect> list;
    for (const Rect& below : popups) {
        for (const Rect& above : popups) {
            if (above.y + above.height <= below.y && (!list || below.y > list->y)) {
                list = below;
            }
        }
    }
    return list;
}

// Something has been drawn, in whatever colour: the checks after the wait say what is wrong.
bool Drawn(const Image& image) { return image.Count(kBlack) < image.Width() * image.Height(); }

bool AllBlack(const Image& image) { return !Drawn(image); }

class PatternWindow : public E2eTest {
public:
    // zorv1 on a screen of the given size, up, maximized and focused; then where its drawing
    // area is: the whole width of the client, from right below the menu bar (where the
    // dropdowns open) to the bottom.
    void Start(DisplayOptions screen = {})
    {
        StartDesktop(screen);
        app = &Launch(ZORV1_PATH);
        WindowInspector windows = Desktop().Windows();
        main = windows.WaitForWindow("zorv1");
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
        const Rect workArea = windows.WorkArea().value();
        WaitUntil([&] { return windows.FrameGeometry(main) == workArea; },
                  "the frame to fill the work area", DefaultTimeout(),
                  [&] {
                      std::ostringstream seen;
                      seen << "; frame " << windows.FrameGeometry(main) << ", states";
                      for (const std::string& state : windows.States(main)) {
                          seen << " " << state;
                      }
                      return seen.str();
                  });
        WaitForFocus();
        client = windows.Geometry(main);

        const Rect imageMenu = OpenMenu("i");
        Desktop().Input().Tap("Escape");
        WaitForMenusClosed();
        area = {client.x, imageMenu.y, client.width, client.y + client.height - imageMenu.y};
        geometry = {area.width, area.height};
        ASSERT_GT(area.y, client.y) << "the menu bar takes the top of the client";
        // The window comes up black, and the menu leaves no trace once it has closed.
        SettledArea(AllBlack, "the drawing area all black");
    }

    // Alt+letter on a menu title; returns the dropdown once it is open.
    Rect OpenMenu(const std::string& letter)
    {
        Desktop().Input().Chord({"Alt_L", letter});
        std::optional<Rect> dropdown;
        WaitUntil(
            [&] {
                dropdown = OpenDropdown(Desktop());
                return dropdown.has_value();
            },
            "a dropdown after Alt+" + letter);
        return *dropdown;
    }

    void WaitForMenusClosed(const std::string& after = "")
    {
        WaitUntil([&] { return Desktop().Windows().Popups().empty(); },
                  "the dropdown to close" + after);
    }

    // Keys go to the main window.
    void WaitForFocus()
    {
        WindowInspector windows = Desktop().Windows();
        WaitUntil([&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
                  "zorv1 to have the focus");
    }

    // An item of the Image menu, picked by its letter inside the open dropdown.
    void ImageItem(const std::string& letter)
    {
        OpenMenu("i");
        Desktop().Input().Tap(letter);
        WaitForMenusClosed();
    }
    void Clear() { ImageItem("c"); }
    void Circles() { ImageItem("l"); }
    void Crystal() { ImageItem("y"); }

    void ChooseColour(const ColourItem& item)
    {
        OpenMenu("c");
        InputDriver input = Desktop().Input();
        for (int i = 0; i < item.place; ++i) {
            input.Tap("Down");
        }
        input.Tap("Return");
        WaitForMenusClosed(std::string(" after choosing ") + item.caption);
    }

    void About() { Desktop().Input().Chord({"Alt_L", "a"}); }

    // The user brings the main window back to the front, as a click on its title bar would,
    // and keys go to it again.
    void FocusMain()
    {
        Desktop().Windows().Activate(main);
        WaitForFocus();
    }

    // The user brings the dialog to the front, wherever it is, and clicks its OK button.
    void BringForwardAndPressOk(XWindow dialog)
    {
        WindowInspector windows = Desktop().Windows();
        windows.Activate(dialog);
        WaitUntil([&] { return windows.ClientsStacking().back() == dialog; },
                  "the dialog in front");
        PressAboutOk(Desktop());
    }

    // The drawing area once `holds` is true of it and nothing has changed for a while.
    Image SettledArea(const std::function<bool(const Image&)>& holds, const std::string& what)
    {
        ScreenReader screen = Desktop().Screen();
        screen.WaitUntil(area, holds, what);
        return screen.WaitUntilStill(area);
    }

    ChildProcess* app = nullptr;
    XWindow main = 0;
    Rect client;
    Rect area; // the drawing area, on the root
    Geometry geometry;
};

// The pixels of `image` outside `cover` (a rectangle on the root) that are not black.
int NotBlackOutside(const Image& image, const Rect& cover)
{
    int count = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Point onRoot{image.Area().x + x, image.Area().y + y};
            count += !cover.Contains(onRoot) && image.At(x, y) != kBlack ? 1 : 0;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------

TEST_F(PatternWindow, StartsMaximizedAndBlackWithItsMenusInOrder)
{
    // Start() has found the window by its caption, maximized, focused and black.
    Start();
    WindowInspector windows = Desktop().Windows();
    EXPECT_FALSE(windows.HasState(main, "_NET_WM_STATE_SKIP_TASKBAR"));

    // "&Image" first, at the left end of the bar; "&Color" after it, with its 15 colours
    // making it the longer list; "&About" a command that opens no dropdown.
    const Rect imageMenu = OpenMenu("i");
    Desktop().Input().Tap("Escape");
    WaitForMenusClosed();
    const Rect colourMenu = OpenMenu("c");
    Desktop().Input().Tap("Escape");
    WaitForMenusClosed();
    EXPECT_LT(imageMenu.x, client.x + 20) << imageMenu;
    EXPECT_GT(colourMenu.x, imageMenu.x) << colourMenu << " after " << imageMenu;
    EXPECT_GT(colourMenu.height, 3 * imageMenu.height) << colourMenu << " against " << imageMenu;
    EXPECT_EQ(colourMenu.y, imageMenu.y);

    About();
    windows.WaitForWindow("About");
    EXPECT_TRUE(Desktop().Windows().Popups().empty()) << "About is a command, not a menu";

    // Restored, the drawing area has its design size, 4680 x 3195 twips, under the same bar.
    const int menuBar = area.y - client.y;
    const Placement maximized = windows.PlacementWhenStill(main);
    windows.RequestMaximized(main, false);
    windows.WaitUntil(
        main,
        [&](const Rect& r) {
            return r.Dimensions() == Size{4680 / kTwipsPerPixel, 3195 / kTwipsPerPixel + menuBar};
        },
        "the restored design size");
    EXPECT_TRUE(StatesKeptBut(maximized, windows.PlacementWhenStill(main),
                              {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));
}

TEST_F(PatternWindow, MinimizedAndRestoredItsFiguresAreErased)
{
    Start();
    WindowInspector windows = Desktop().Windows();
    // At the normal size: a window that came back maximized would show in its place.
    const int menuBar = area.y - client.y;
    windows.RequestMaximized(main, false);
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT", false);
    client = windows.WaitUntil(
        main, [&](const Rect& r) { return r.width < area.width; }, "the normal size");
    client = windows.WaitUntilStill(main);
    area = {client.x, client.y + menuBar, client.width, client.height - menuBar};
    FocusMain();
    Circles();
    SettledArea(Drawn, "the circles");

    ASSERT_TRUE(MinimizeAndRestore(main));
    SettledArea(AllBlack, "the figures erased");
}

// ---------------------------------------------------------------------------------------------
// Concentric circles: radii 0, 3, 6, ... up to half the smaller side, one pixel wide.

std::string ScreenName(const testing::TestParamInfo<DisplayOptions>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class PatternCircles : public PatternWindow, public testing::WithParamInterface<DisplayOptions> {};

TEST_P(PatternCircles, RingsLieAtEveryThirdPixelFromTheCentreUpToHalfTheSmallerSide)
{
    Start(GetParam());
    Circles();
    const Geometry& g = geometry;
    const Point c = g.CentrePixel();
    const int largest = g.LargestRadius();
    const Image picture = SettledArea(Drawn, "the circles");
    SCOPED_TRACE(testing::Message()
                 << "drawing area " << g << ", centre " << c << ", largest radius " << largest);

    // Along the centre row and column a ring crosses at every third pixel, and nowhere else.
    const auto onRing = [&](int offset) {
        offset = std::abs(offset);
        return offset % 3 == 0 && offset <= largest ? kBrightWhite : kBlack;
    };
    Mismatches rowAndColumn;
    for (int x = 0; x < g.width; ++x) {
        rowAndColumn.Check(picture, {x, c.y}, onRing(x - c.x), "centre row");
    }
    for (int y = 0; y < g.height; ++y) {
        rowAndColumn.Check(picture, {c.x, y}, onRing(y - c.y), "centre column");
    }
    EXPECT_TRUE(rowAndColumn.Empty()) << rowAndColumn.Describe();

    // Nothing beyond the largest ring, and nothing but bright white on black.
    Mismatches outside;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            if (std::hypot(x - c.x, y - c.y) > largest + 1.5) {
                outside.Check(picture, {x, y}, kBlack, "beyond the largest ring");
            }
        }
    }
    EXPECT_TRUE(outside.Empty()) << outside.Describe();
    EXPECT_EQ(picture.Colours(), (std::set<Rgb>{kBlack, kBrightWhite}));
}

// Wide with even sides; tall, limited by the width, with an odd height; an odd width, whose
// centre falls on a half pixel.
INSTANTIATE_TEST_SUITE_P(ScreenSizes, PatternCircles,
                         testing::Values(DisplayOptions{.width = 1024, .height = 768},
                                         DisplayOptions{.width = 700, .height = 901},
                                         DisplayOptions{.width = 801, .height = 600}),
                         ScreenName);

// ---------------------------------------------------------------------------------------------
// The crystal: 26 nested diamonds, the outermost touching the midpoints of the sides, in a pen
// as wide as the smaller side over 250; the centre diamond, a dot, keeps the pen colour that
// was in effect before the command.

class PatternCrystal : public PatternWindow, public testing::WithParamInterface<DisplayOptions> {
protected:
    // Every corner of the diamonds of steps 2 to 50 in `colour`; black halfway between the
    // corners of neighbouring diamonds along the centre row and column.
    void ExpectDiamonds(const Image& picture, Rgb colour) const
    {
        const Geometry& g = geometry;
        Mismatches corners;
        for (int k = 2; k <= 50; k += 2) {
            const std::vector<Point> at = g.DiamondCorners(k);
            const char* names[] = {"left", "top", "right", "bottom"};
            for (std::size_t i = 0; i < at.size(); ++i) {
                corners.Check(picture, at[i], colour,
                              "step " + std::to_string(k) + " " + names[i] + " corner");
            }
        }
        EXPECT_TRUE(corners.Empty()) << corners.Describe();

        Mismatches gaps;
        for (int k = 2; k <= 50; k += 2) {
            const std::vector<Point> outer = g.DiamondCorners(k);
            const std::vector<Point> inner = g.DiamondCorners(k - 2);
            for (std::size_t i = 0; i < outer.size(); ++i) {
                const Point halfway{(outer[i].x + inner[i].x) / 2, (outer[i].y + inner[i].y) / 2};
                gaps.Check(picture, halfway, kBlack,
                           "between steps " + std::to_string(k - 2) + " and " + std::to_string(k));
            }
        }
        EXPECT_TRUE(gaps.Empty()) << gaps.Describe();
    }

    // The pen's width across the outermost diamond's upper-left edge, from (0, cy) to (cx, 0):
    // the coloured pixels of the middle half of the edge, per pixel of its length.
    double EdgeThickness(const Image& picture, Rgb colour) const
    {
        const Geometry& g = geometry;
        const double cx = g.Cx();
        const double cy = g.Cy();
        const int reach = g.CrystalPenWidth() + 4; // rows either side, short of the next diamond
        int pixels = 0;
        const int from = static_cast<int>(cx / 4);
        const int to = static_cast<int>(3 * cx / 4);
        for (int x = from; x < to; ++x) {
            const int lineY = static_cast<int>(cy - cy / cx * (x + 0.5));
            for (int y = lineY - reach; y <= lineY + reach; ++y) {
                pixels += picture.At(x, y) == colour ? 1 : 0;
            }
        }
        const double length = (to - from) * std::hypot(cx, cy) / cx;
        return pixels / length;
    }

    // The bounding box of `colour` within `radius` pixels of the centre, in the area's pixels.
    std::optional<Rect> AtCentre(const Image& picture, Rgb colour, int radius) const
    {
        const Point c = geometry.CentrePixel();
        std::optional<Rect> box;
        int left = c.x + radius, top = c.y + radius, right = c.x - radius, bottom = c.y - radius;
        for (int y = c.y - radius; y <= c.y + radius; ++y) {
            for (int x = c.x - radius; x <= c.x + radius; ++x) {
                if (picture.At(x, y) == colour) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                    box = Rect{left, top, right - left + 1, bottom - top + 1};
                }
            }
        }
        return box;
    }
};

TEST_P(PatternCrystal, DiamondsInTheChosenColourWithThePenTheSmallerSideGives)
{
    Start(GetParam());
    const Geometry& g = geometry;
    const int pen = g.CrystalPenWidth();
    const Point c = g.CentrePixel();
    SCOPED_TRACE(testing::Message() << "drawing area " << g << ", centre " << c << ", pen " << pen);

    ChooseColour(kLightRed);
    Crystal();
    const Image first = SettledArea(Drawn, "the first crystal");
    EXPECT_EQ(first.Colours(), (std::set<Rgb>{kBlack, kLightRed.rgb}));
    ExpectDiamonds(first, kLightRed.rgb);
    // The outermost diamond reaches the very edges of the area, at their midpoints.
    EXPECT_EQ(first.At(c.x, 0), kLightRed.rgb) << "top edge";
    EXPECT_EQ(first.At(c.x, g.height - 1), kLightRed.rgb) << "bottom edge";
    EXPECT_EQ(first.At(0, c.y), kLightRed.rgb) << "left edge";
    EXPECT_EQ(first.At(g.width - 1, c.y), kLightRed.rgb) << "right edge";
    EXPECT_NEAR(EdgeThickness(first, kLightRed.rgb), pen, 0.5);
    // The centre diamond is drawn before the first colour change, in the initial black pen,
    // and the next diamond is 0.04 cx away: the centre shows black.
    EXPECT_EQ(AtCentre(first, kLightRed.rgb, pen + 2), std::nullopt);

    // After a clear and another colour, the next crystal draws its centre in the colour the
    // first one left: a dot as wide as the pen, the rest in the new colour over it.
    Clear();
    SettledArea(AllBlack, "the area cleared");
    ChooseColour(kLightGreen);
    Crystal();
    const Image second = SettledArea(Drawn, "the second crystal");
    EXPECT_EQ(second.Colours(), (std::set<Rgb>{kBlack, kLightRed.rgb, kLightGreen.rgb}));
    ExpectDiamonds(second, kLightGreen.rgb);
    const std::optional<Rect> dot = AtCentre(second, kLightRed.rgb, pen + 2);
    ASSERT_TRUE(dot.has_value()) << "no light red dot at the centre";
    EXPECT_EQ(dot->Dimensions(), (Size{pen, pen})) << *dot;
    EXPECT_TRUE(dot->Contains(c)) << *dot;
    EXPECT_EQ(second.Count(kLightRed.rgb), second.Count(kLightRed.rgb, *dot))
        << "light red only in the centre dot";
}

// The pen widths 3, 2 and 4 from the height; 2 from the width of a tall area (its height
// would give 4).
INSTANTIATE_TEST_SUITE_P(ScreenSizes, PatternCrystal,
                         testing::Values(DisplayOptions{.width = 1024, .height = 768},
                                         DisplayOptions{.width = 800, .height = 600},
                                         DisplayOptions{.width = 1280, .height = 1024},
                                         DisplayOptions{.width = 600, .height = 1000}),
                         ScreenName);

TEST_F(PatternWindow, CirclesAfterACrystalAreDrawnWithItsPen)
{
    Start();
    const Geometry& g = geometry;
    ASSERT_EQ(g.CrystalPenWidth(), 3) << g;
    Crystal();
    SettledArea(Drawn, "the crystal");
    Clear();
    SettledArea(AllBlack, "the area cleared");
    Circles();

    // Rings 3 apart in a pen 3 wide leave no gap: a solid disc.
    const Point c = g.CentrePixel();
    const int largest = g.LargestRadius();
    const Image picture = SettledArea(Drawn, "the circles");
    Mismatches row;
    for (int x = 0; x < g.width; ++x) {
        const int offset = std::abs(x - c.x);
        if (offset <= largest + 1) {
            row.Check(picture, {x, c.y}, kBrightWhite, "inside the disc");
        } else if (offset > largest + 2) {
            row.Check(picture, {x, c.y}, kBlack, "outside the disc");
        }
    }
    EXPECT_TRUE(row.Empty()) << row.Describe();
}

// ---------------------------------------------------------------------------------------------

TEST_F(PatternWindow, ChoosingAColourChangesNothingOnScreenAndTheNextFigureUsesIt)
{
    Start();
    const Point c = geometry.CentrePixel();
    const int largest = geometry.LargestRadius();
    Circles();
    const Image white = SettledArea(Drawn, "the first rings");

    ChooseColour(kLightRed);
    const Image afterChoice = Desktop().Screen().WaitUntilStill(area);
    EXPECT_TRUE(afterChoice == white) << "choosing a colour redrew the picture";

    // The same rings again, over the white ones, now light red.
    Circles();
    const Image red = SettledArea(
        [&](const Image& i) { return i.At(c.x + largest, c.y) != kBrightWhite; }, "the new rings");
    EXPECT_EQ(red.Count(kLightRed.rgb), white.Count(kBrightWhite));
    EXPECT_EQ(red.Colours(), (std::set<Rgb>{kBlack, kLightRed.rgb}));
}

// Clear and About both erase the whole picture to black; the About dialog lies over part of the
// area, and only what it leaves uncovered counts.
TEST_F(PatternWindow, ClearAndAboutEraseThePicture)
{
    Start();
    const struct {
        const char* command;
        void (PatternWindow::*choose)();
        const char* dialog; // the window the command opens over the area, if any
    } cases[] = {
        {"Clear", &PatternWindow::Clear, nullptr},
        {"About", &PatternWindow::About, "About"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        FocusMain();
        Circles();
        SettledArea(Drawn, "the circles");
        (this->*c.choose)();
        Rect cover; // on the root
        if (c.dialog) {
            WindowInspector windows = Desktop().Windows();
            cover = windows.FrameGeometry(windows.WaitForWindow(c.dialog));
        }
        const Image erased =
            SettledArea([&](const Image& i) { return NotBlackOutside(i, cover) == 0; },
                        std::string("the picture erased by ") + c.command);
        EXPECT_EQ(NotBlackOutside(erased, cover), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The About dialog: one at a time, modeless, closing it closes only it.

TEST_F(PatternWindow, AboutOpensOneDialogWhichOkClosesAlone)
{
    Start();
    WindowInspector windows = Desktop().Windows();
    About();
    const XWindow dialog = windows.WaitForWindow("About");

    // Chosen again from the main window: the picture goes again, and the one dialog comes
    // back in front.
    FocusMain();
    Circles();
    SettledArea(Drawn, "the circles");
    About();
    const Rect cover = windows.FrameGeometry(dialog);
    SettledArea([&](const Image& i) { return NotBlackOutside(i, cover) == 0; },
                "the picture erased by About");
    WaitUntil([&] { return windows.ClientsStacking().back() == dialog; }, "the dialog in front");
    EXPECT_EQ(windows.VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));

    // The main window works meanwhile.
    FocusMain();
    Circles();
    const Point c = geometry.CentrePixel();
    const int largest = geometry.LargestRadius();
    Desktop().Screen().WaitForPixel({area.x + c.x - largest, area.y + c.y}, kBrightWhite);

    BringForwardAndPressOk(dialog);
    windows.WaitUntilNoWindow("About");
    EXPECT_EQ(windows.VisibleTopLevels("zorv1"), (std::vector<XWindow>{main}));
    EXPECT_FALSE(app->TryWaitExit(500ms).has_value()) << "zorv1 ended with the dialog";

    // A fresh dialog the next time.
    FocusMain();
    About();
    const XWindow again = windows.WaitForWindow("About");
    EXPECT_EQ(windows.VisibleTopLevels("About").size(), 1u);
    BringForwardAndPressOk(again);
    windows.WaitUntilNoWindow("About");

    windows.Close(main);
    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
    EXPECT_EQ(app->Stderr(), "");
}

TEST_F(PatternWindow, ClosedWithTheDialogOpenItRunsUntilTheDialogCloses)
{
    Start();
    WindowInspector windows = Desktop().Windows();
    About();
    const XWindow dialog = windows.WaitForWindow("About");

    windows.Close(main);
    windows.WaitUntilNoWindow("zorv1");
    EXPECT_FALSE(app->TryWaitExit(500ms).has_value()) << "zorv1 ended with its main window";
    EXPECT_EQ(windows.VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));

    BringForwardAndPressOk(dialog);
    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
    EXPECT_EQ(app->Stderr(), "");
}

// ---------------------------------------------------------------------------------------------

TEST_F(PatternWindow, ClosedRightAfterCrystalItEndsCleanly)
{
    Start();
    OpenMenu("i");
    // The close request follows the pick as closely as it can once the menu has let go, so it
    // meets the crystal command while it draws or lets events through.
    InputDriver input = Desktop().Input();
    input.KeyDown("y");
    WaitForMenusClosed();
    Desktop().Windows().Close(main);
    input.KeyUp("y");

    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
    EXPECT_EQ(app->Stderr(), "");
}

// Returns once the window manager has handled every request the harness sent it before: it
// answers a frame-extents request for a window of the harness's own, in order.
void WaitForWindowManager(const VirtualDisplay& display)
{
    Display* dpy = display.Connection();
    const Window probe = XCreateSimpleWindow(dpy, display.Root(), 0, 0, 1, 1, 0, 0, 0);
    display.Windows().SendToRoot(probe, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    const Atom extents = display.Intern("_NET_FRAME_EXTENTS");
    WaitUntil(
        [&] {
            int count = 0;
            Atom* properties = XListProperties(dpy, probe, &count);
            const bool answered = properties != nullptr && std::find(properties, properties + count,
                                                                     extents) != properties + count;
            if (properties) {
                XFree(properties);
            }
            return answered;
        },
        "the window manager to answer");
    XDestroyWindow(dpy, probe);
    display.Sync();
}

// The window manager's close request reaches the program while a dropdown is open: the
// program waits with the dropdown open, and ends once the menu has been dismissed.
TEST_F(PatternWindow, CloseRequestedWhileAMenuIsOpenWaitsUntilTheMenuCloses)
{
    Start();
    OpenMenu("i");
    Desktop().Windows().Close(main);
    // The window manager passes the request on before it answers the next one, so the program
    // has it queued from here on, ahead of the Escape below.
    WaitForWindowManager(Desktop());
    HoldsFor(
        Scaled(700ms), [&] { return app->Running() && OpenDropdown(Desktop()).has_value(); },
        "zorv1 ended, or its dropdown closed, while the menu was still open");
    Desktop().Input().Tap("Escape");

    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
    EXPECT_EQ(app->Stderr(), "");
}

} // namespace
