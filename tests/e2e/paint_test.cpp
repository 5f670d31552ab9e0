// zorv2 as a user meets it: its window as the window manager sees it, marks read back from the
// screen after mouse drags, the menus driven from the keyboard (on Latin and other layouts) and
// the mouse, keys kept to the active window, the About dialog's life, and how the program ends.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrightWhite = Rgb::FromHex(0xFFFFFF);
constexpr Rgb kLightRed = Rgb::FromHex(0xFF0000);

// The harness's server reports 96 dpi: 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr Size kDrawingArea{4680 / kTwipsPerPixel, 3195 / kTwipsPerPixel};
constexpr Size kAboutClient{4680 / kTwipsPerPixel, 2160 / kTwipsPerPixel};
constexpr int kColourItems = 15;

std::string Describe(const std::optional<Rect>& rect)
{
    std::ostringstream out;
    if (rect) {
        out << *rect;
    } else {
        out << "nothing";
    }
    return out.str();
}

// Where `colour` lies in the square of `reach` pixels about `centre` (image coordinates).
std::optional<Rect> Extent(const Image& image, Point centre, int reach, Rgb colour)
{
    int left = centre.x + reach + 1;
    int top = centre.y + reach + 1;
    int right = centre.x - reach - 1;
    int bottom = centre.y - reach - 1;
    for (int y = std::max(centre.y - reach, 0); y <= std::min(centre.y + reach, image.Height() - 1);
         ++y) {
        for (int x = std::max(centre.x - reach, 0);
             x <= std::min(centre.x + reach, image.Width() - 1); ++x) {
            if (image.At(x, y) == colour) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < left) {
        return std::nullopt;
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// One mark of the brush: a dot of `size` pixels' extent about the pointer position (an even
// dot is centred on a pixel corner next to it), in `colour` on black, nothing else about it.
testing::AssertionResult IsMark(const Image& picture, Point centre, int size, Rgb colour)
{
    const int reach = size + 2;
    const Rect square{centre.x - reach, centre.y - reach, 2 * reach + 1, 2 * reach + 1};
    std::set<Rgb> seen;
    for (int y = square.y; y < square.y + square.height; ++y) {
        for (int x = square.x; x < square.x + square.width; ++x) {
            seen.insert(picture.At(x, y));
        }
    }
    seen.erase(kBlack);
    seen.erase(colour);
    const std::optional<Rect> extent = Extent(picture, centre, reach, colour);
    const int slack = size % 2 == 0 ? 1 : 0;
    const bool centred = extent &&
                         std::abs(2 * extent->x + extent->width - 1 - 2 * centre.x) <= slack &&
                         std::abs(2 * extent->y + extent->height - 1 - 2 * centre.y) <= slack;
    if (seen.empty() && extent && extent->Dimensions() == Size{size, size} && centred) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    failure << "at " << centre << " expected a " << size << "-pixel dot of " << colour
            << "; its pixels cover " << Describe(extent);
    for (const Rgb& other : seen) {
        failure << ", and " << other << " is there too";
    }
    return failure;
}

testing::AssertionResult IsBlack(const Image& picture, Rect within)
{
    const int black = picture.Count(kBlack, within);
    if (black == within.width * within.height) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << within.width * within.height - black << " pixels of " << within << " are not black";
}

// The longest stretch of a dotted line from `from` by `step`, `count` pixels: black every other
// pixel, something else between.
int DottedRun(const Image& image, Point from, Point step, int count)
{
    int longest = 0;
    int run = 0;
    bool lastBlack = false;
    for (int i = 0; i < count; ++i) {
        const bool black = image.At(from.x + i * step.x, from.y + i * step.y) == kBlack;
        run = run > 0 && black != lastBlack ? run + 1 : (black ? 1 : 0);
        lastBlack = black;
        longest = std::max(longest, run);
    }
    return longest;
}

// A focus box: a dotted outline inside the button's bevel, seen by its top, above the label,
// and its left side, left of it.
testing::AssertionResult ShowsFocusBox(const Image& button)
{
    int row = 0;
    for (int y = 0; y < button.Height() / 4; ++y) {
        row = std::max(row, DottedRun(button, {0, y}, {1, 0}, button.Width()));
    }
    int column = 0;
    for (int x = 0; x < button.Width() / 4; ++x) {
        column = std::max(column, DottedRun(button, {x, 0}, {0, 1}, button.Height()));
    }
    if (2 * row >= button.Width() && 2 * column >= button.Height()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the longest dotted lines across the top and down the left side of the "
           << button.Width() << "x" << button.Height() << " button are " << row << " and " << column
           << " pixels";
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

class Zorv2 : public E2eTest {
protected:
    // zorv2 running, its window up and maximized as it starts.
    void StartMaximized()
    {
        app = &Launch(ZORV2_PATH);
        main = Windows().WaitForWindow("zorv2");
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // zorv2 in its normal (restored) size, active, its drawing area blank. The window is moved
    // aside: the window manager puts it in the middle of the screen, where the About dialog
    // opens over it.
    void StartRestored()
    {
        StartMaximized();
        Restore();
        const Rect client = Windows().Geometry(main);
        const Rect aside{20, 40, client.width, client.height};
        Windows().RequestGeometry(main, aside);
        Windows().WaitUntil(
            main, [&](const Rect& r) { return r == aside; }, "the window moved aside");
        LocateArea();
        WaitForBlankArea("the restored drawing area to be black");
        WaitUntilActive(main);
    }

    // The drawing area is the bottom part of the client area, below the menu bar.
    void LocateArea()
    {
        const Rect client = Windows().Geometry(main);
        menuBar = client.height - kDrawingArea.height;
        area = {client.x, client.y + menuBar, client.width, kDrawingArea.height};
    }

    void Restore()
    {
        const Placement maximized = Windows().PlacementWhenStill(main);
        Windows().RequestMaximized(main, false);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT", false);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ", false);
        const Rect workArea = Windows().WorkArea().value();
        Windows().WaitUntil(
            main, [&](const Rect& r) { return r.width < workArea.width; }, "the normal size");
        EXPECT_TRUE(
            StatesKeptBut(maximized, Windows().PlacementWhenStill(main),
                          {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));
    }

    WindowInspector Windows() { return Desktop().Windows(); }
    InputDriver Input() { return Desktop().Input(); }
    ScreenReader Screen() { return Desktop().Screen(); }

    Point InClient(Point inArea) const { return {inArea.x, inArea.y + menuBar}; }

    // Button down at the first point (no move yet, so no mark), a move to each next one.
    void Drag(const std::vector<Point>& inArea, int button = 1)
    {
        std::vector<Point> inClient;
        for (const Point& p : inArea) {
            inClient.push_back(InClient(p));
        }
        Input().Drag(main, inClient, button);
    }

    // One mark at `at`: pressed a pixel to the left, moved onto it.
    void Dab(Point at) { Drag({{at.x - 1, at.y}, at}); }

    // The drawing area once the middle of each of `centres` shows `colour`.
    Image WaitForMarks(const std::vector<Point>& centres, Rgb colour)
    {
        return Screen().WaitUntil(
            area,
            [&](const Image& image) {
                return std::all_of(centres.begin(), centres.end(),
                                   [&](Point c) { return image.At(c.x, c.y) == colour; });
            },
            "marks to show");
    }

    Image WaitForBlankArea(const std::string& what)
    {
        return Screen().WaitUntil(
            area,
            [](const Image& image) {
                return image.Count(kBlack) == image.Width() * image.Height();
            },
            what);
    }

    void WaitUntilActive(XWindow window)
    {
        WaitUntil([&] { return Windows().ActiveWindow() == window; },
                  "window " + Windows().Name(window) + " to be active");
    }

    void WaitUntilOnTop(XWindow window)
    {
        WaitUntil(
            [&] {
                const auto stacking = Windows().ClientsStacking();
                return !stacking.empty() && stacking.back() == window;
            },
            "window " + Windows().Name(window) + " to be on top");
    }

    // A menu command or dropdown from the keyboard, the main window having the focus.
    void AltKey(const std::string& letter) { Input().Chord({"Alt_L", letter}); }

    // Once a dropdown has gone, the toolkit is busy for a moment, and pointer motion that
    // piles up meanwhile reaches the form as one move: the mouse waits until the window
    // has settled, as a user's hand would.
    void WaitUntilDropdownClosed()
    {
        WaitUntil([&] { return !Desktop().Windows().OpenDropdown().has_value(); },
                  "the dropdown to close", DefaultTimeout(),
                  [&] { return "; still open: " + Describe(Desktop().Windows().OpenDropdown()); });
        Screen().WaitUntilStill(Windows().Geometry(main));
    }

    void ChooseBrush(int digit)
    {
        AltKey("b");
        Input().Tap(std::to_string(digit));
        WaitUntilDropdownClosed();
    }

    // The `position`th item of the "&Color" dropdown (1 is the top one).
    void ChooseColourByKeys(int position)
    {
        AltKey("c");
        for (int i = 0; i < position; ++i) {
            Input().Tap("Down");
        }
        Input().Tap("Return");
        WaitUntilDropdownClosed();
    }

    void ChooseColourByClick(int position)
    {
        AltKey("c");
        std::optional<Rect> dropdown;
        WaitUntil(
            [&] {
                dropdown = Desktop().Windows().OpenDropdown();
                return dropdown && dropdown->height > kColourItems * 10;
            },
            "the Color dropdown to open");
        // The items share the height between the dropdown's thin borders.
        const int itemMiddle =
            dropdown->y + dropdown->height * (2 * position - 1) / (2 * kColourItems);
        Input().ClickAt(Point{dropdown->x + dropdown->width / 2, itemMiddle});
        WaitUntilDropdownClosed();
    }

    // Opens the About dialog from the main window; returns it once it has the focus.
    XWindow OpenAbout()
    {
        AltKey("a");
        const XWindow dialog = Windows().WaitForWindow("About");
        WaitUntilActive(dialog);
        return dialog;
    }

    // The dialog's OK button on the screen, from its design scaled to the dialog's client.
    Rect AboutOkButton(XWindow dialog)
    {
        const Rect client = Windows().Geometry(dialog);
        return {client.x + client.width * 1920 / 4680, client.y + client.height * 1440 / 2160,
                client.width * 855 / 4680, client.height * 375 / 2160};
    }

    // zorv2 has not ended after the window manager took a window away.
    void ExpectStillRunning() { EXPECT_EQ(app->TryWaitExit(500ms), std::nullopt) << app->Stderr(); }

    ChildProcess* app = nullptr;
    XWindow main = 0;
    int menuBar = 0;
    Rect area; // the drawing area on the screen
};

TEST_F(Zorv2, StartsMaximizedAndRestoresToItsDesignedBlackDrawingArea)
{
    StartMaximized();
    EXPECT_EQ(Windows().Name(main), "zorv2");
    const Rect workArea = Windows().WorkArea().value();
    Windows().WaitUntil(
        main, [&](const Rect&) { return Windows().FrameGeometry(main) == workArea; },
        "the maximized frame to fill the work area");

    const Image maximized = Screen().WaitUntilStill(Windows().Geometry(main));
    const int barRows = RowsAboveBlack(maximized);
    EXPECT_GT(barRows, 0) << "a menu bar above the drawing area";
    EXPECT_TRUE(IsBlack(maximized, {0, barRows, maximized.Width(), maximized.Height() - barRows}));

    Restore();
    LocateArea();
    const Rect client = Windows().Geometry(main);
    EXPECT_EQ(client.width, kDrawingArea.width);
    const Image restored = Screen().WaitUntilStill(client);
    EXPECT_EQ(RowsAboveBlack(restored), barRows) << "the same menu bar";
    EXPECT_TRUE(IsBlack(restored, {0, barRows, restored.Width(), restored.Height() - barRows}));

    // The menu bar's lowest row is as black as the picture: dots cut off at the drawing
    // area's first and last rows show where it lies.
    const int top = menuBar;
    const int bottom = client.height - 1;
    Drag({{40, 5}, {40, 0}});
    Drag({{80, kDrawingArea.height - 6}, {80, kDrawingArea.height - 1}});
    const Image edges = Screen().WaitUntil(
        client,
        [&](const Image& i) {
            return i.At(40, top) == kBrightWhite && i.At(80, bottom) == kBrightWhite;
        },
        "dots on the first and the last row of the drawing area");
    EXPECT_EQ(Extent(edges, {40, top}, 4, kBrightWhite), (Rect{39, top, 3, 2}))
        << "the dot on the first row, cut off by the menu bar";
    EXPECT_EQ(Extent(edges, {80, bottom}, 4, kBrightWhite), (Rect{79, bottom - 1, 3, 2}))
        << "the dot on the last row, cut off by the window's edge";
}

TEST_F(Zorv2, EachMoveWithAButtonHeldLeavesOneBrightWhiteDotAndNothingBetween)
{
    StartRestored();
    const struct {
        int button;
        int row;
    } cases[] = {{1, 30}, {3, 90}, {2, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        const std::vector<Point> path = {
            {20, c.row}, {60, c.row}, {100, c.row + 20}, {140, c.row}, {180, c.row + 20}};
        Drag(path, c.button);

        const std::vector<Point> moves(path.begin() + 1, path.end());
        const Image picture = WaitForMarks(moves, kBrightWhite);
        for (const Point& p : moves) {
            EXPECT_TRUE(IsMark(picture, p, 3, kBrightWhite));
        }
        EXPECT_TRUE(IsBlack(picture, {path[0].x - 3, path[0].y - 3, 7, 7}))
            << "the press, before any move, paints nothing";
        for (size_t i = 1; i < path.size(); ++i) {
            const Point between{(path[i - 1].x + path[i].x) / 2, (path[i - 1].y + path[i].y) / 2};
            EXPECT_TRUE(IsBlack(picture, {between.x - 5, between.y - 5, 11, 11}))
                << "no line joins the marks at " << between;
        }
    }
}

TEST_F(Zorv2, MovesWithoutAButtonAndClicksPaintNothing)
{
    StartRestored();
    for (const Point& p : std::vector<Point>{{30, 40}, {90, 60}, {150, 40}, {210, 60}}) {
        Input().MoveTo(main, InClient(p));
    }
    Input().ClickAt(main, InClient({100, 120}));
    Input().ClickAt(main, InClient({200, 120}), 3);
    // Input is handled in order: once this mark shows, the moves and clicks above were seen.
    const Point proof{280, 190};
    Dab(proof);

    const Image picture = WaitForMarks({proof}, kBrightWhite);
    EXPECT_TRUE(IsMark(picture, proof, 3, kBrightWhite));
    EXPECT_TRUE(IsBlack(picture, {0, 0, area.width, 170}));
}

TEST_F(Zorv2, EveryBrushSizeSetsTheWidthOfTheNextMarksOnly)
{
    StartRestored();
    const struct {
        int digit;
        int pixels;
    } sizes[] = {{5, 15}, {2, 6}, {4, 12}, {3, 9}, {1, 3}};
    std::vector<std::pair<Point, int>> drawn;
    int column = 25;
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << "Size " << s.digit);
        ChooseBrush(s.digit);
        const std::vector<Point> marks = {{column, 40}, {column, 100}};
        Drag({{column, 10}, marks[0], marks[1]});
        const Image picture = WaitForMarks(marks, kBrightWhite);
        for (const Point& p : marks) {
            EXPECT_TRUE(IsMark(picture, p, s.pixels, kBrightWhite));
        }
        for (const auto& [p, pixels] : drawn) {
            EXPECT_TRUE(IsMark(picture, p, pixels, kBrightWhite)) << "an earlier mark changed";
        }
        for (const Point& p : marks) {
            drawn.emplace_back(p, s.pixels);
        }
        column += 50;
    }
}

TEST_F(Zorv2, ColourAndBrushChosenFromTheKeyboardOrByClickChangeOnlyTheNextMark)
{
    StartRestored();
    const Point first{20, 20};
    Dab(first);
    EXPECT_TRUE(IsMark(WaitForMarks({first}, kBrightWhite), first, 3, kBrightWhite))
        << "bright white, 3 pixels, from the start";

    ChooseBrush(5);
    const Point wide{60, 20};
    Dab(wide);
    Image before = WaitForMarks({wide}, kBrightWhite);
    EXPECT_TRUE(IsMark(before, wide, 15, kBrightWhite));
    EXPECT_TRUE(IsMark(before, first, 3, kBrightWhite));

    const struct {
        std::string caption;
        int position;
        Rgb colour;
        bool byClick;
    } cases[] = {
        {"Red", 4, Rgb::FromHex(0x800000), false},
        {"Blue", 1, Rgb::FromHex(0x000080), true},
        {"Light Green", 10, Rgb::FromHex(0x00FF00), false},
        {"Light Magneta", 13, Rgb::FromHex(0xFF00FF), true},
        {"Bright White", 15, kBrightWhite, true},
        {"Gray", 8, Rgb::FromHex(0x808080), false},
    };
    const Rect drawnSoFar{0, 0, area.width, 40};
    int column = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption + (c.byClick ? " by click" : " by keys"));
        if (c.byClick) {
            ChooseColourByClick(c.position);
        } else {
            ChooseColourByKeys(c.position);
        }
        const Point next{column, 80};
        Dab(next);
        const Image after = WaitForMarks({next}, c.colour);
        EXPECT_TRUE(IsMark(after, next, 15, c.colour));
        EXPECT_TRUE(std::equal(before.Pixels().begin(),
                               before.Pixels().begin() + area.width * drawnSoFar.height,
                               after.Pixels().begin()))
            << "the first row of marks changed";
        before = after;
        column += 45;
    }

    // The colour items have no access keys: their initials pick nothing.
    AltKey("c");
    Input().Tap("g");
    Input().Tap("r");
    Input().Tap("Escape");
    WaitUntilDropdownClosed();
    const Rgb stillChosen = std::rbegin(cases)->colour;
    const Point last{20, 140};
    Dab(last);
    EXPECT_TRUE(IsMark(WaitForMarks({last}, stillChosen), last, 15, stillChosen));
}

// A held arrow key goes on moving through the open Color dropdown as the keyboard repeats it,
// to its last item, where one press would pick the first.
TEST_F(Zorv2, HeldArrowKeyRepeatsThroughTheColorDropdown)
{
    StartRestored();
    Display* dpy = Desktop().Connection();
    XAutoRepeatOn(dpy);
    unsigned delay = 0;
    unsigned interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval));
    ChooseColourByKeys(4);
    const Rgb red = Rgb::FromHex(0x800000);
    const Point before{20, 20};
    Dab(before);
    WaitForMarks({before}, red);

    AltKey("c");
    WaitUntil([&] { return Windows().OpenDropdown().has_value(); }, "the Color dropdown to open");
    Input().KeyDown("Down");
    // Three times the repeats the dropdown's items take.
    std::this_thread::sleep_for(Duration(delay + 3 * kColourItems * interval));
    Input().KeyUp("Down");
    Input().Tap("Return");
    WaitUntilDropdownClosed();
    const Point after{60, 20};
    Dab(after);
    EXPECT_TRUE(IsMark(WaitForMarks({after}, kBrightWhite), after, 3, kBrightWhite))
        << "the last colour, Bright White";
}

TEST_F(Zorv2, ClearAndAboutEraseThePictureAndKeepColourAndBrush)
{
    StartRestored();
    ChooseBrush(2);
    ChooseColourByKeys(12); // Light Red
    const struct {
        std::string command;
        std::string key;
        bool opensDialog;
    } cases[] = {{"Clear", "l", false}, {"About", "a", true}, {"Clear again", "l", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        WaitUntilActive(main);
        const std::vector<Point> marks = {{40, 50}, {120, 100}, {250, 180}};
        Drag({{30, 30}, marks[0], marks[1], marks[2]});
        WaitForMarks(marks, kLightRed);

        AltKey(c.key);
        WaitForBlankArea("the whole picture to be erased");
        if (c.opensDialog) {
            Windows().WaitForWindow("About");
            Windows().Activate(main);
        }

        const Point after{160, 140};
        Dab(after);
        EXPECT_TRUE(IsMark(WaitForMarks({after}, kLightRed), after, 6, kLightRed));
    }
}

TEST_F(Zorv2, AboutDialogIsFixedCentredUnownedAndOffTheTaskbar)
{
    StartRestored();
    const XWindow dialog = OpenAbout();
    EXPECT_EQ(Windows().VisibleTopLevels("About").size(), 1u);
    const Rect client = Windows().Geometry(dialog);
    EXPECT_EQ(client.Dimensions(), kAboutClient);
    const SizeHints hints = Windows().NormalHints(dialog);
    EXPECT_EQ(hints.min, kAboutClient);
    EXPECT_EQ(hints.max, kAboutClient);
    EXPECT_TRUE(Windows().HasState(dialog, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(Windows().HasState(main, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(Windows().TransientFor(dialog), std::nullopt);

    // Centred up to the window manager's frame, which is added around it.
    const Rect frame = Windows().FrameGeometry(dialog);
    const Point screenCentre{Desktop().Width() / 2, Desktop().Height() / 2};
    EXPECT_LE(std::abs(client.Centre().x - screenCentre.x), 1 + (frame.width - client.width) / 2)
        << "client " << client << ", frame " << frame;
    EXPECT_LE(std::abs(client.Centre().y - screenCentre.y), 1 + (frame.height - client.height))
        << "client " << client << ", frame " << frame;
}

TEST_F(Zorv2, AboutAgainKeepsOneDialogBringsItToTheFrontAndErasesAgain)
{
    StartRestored();
    const XWindow dialog = OpenAbout();

    // The paint window works behind the dialog.
    const std::vector<Point> marks = {{50, 50}, {150, 120}};
    Drag({{40, 40}, marks[0], marks[1]});
    const Image painted = WaitForMarks(marks, kBrightWhite);
    EXPECT_TRUE(IsMark(painted, marks[1], 3, kBrightWhite));

    Windows().Activate(main);
    WaitUntilActive(main);
    WaitUntilOnTop(main);
    AltKey("a");
    WaitForBlankArea("the picture to be erased by About again");
    WaitUntilOnTop(dialog);
    WaitUntilActive(dialog);
    EXPECT_EQ(Windows().VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));
}

TEST_F(Zorv2, ClosingTheDialogClosesOnlyItAndAboutOpensItAfresh)
{
    StartRestored();
    const struct {
        std::string how;
        std::function<void(XWindow dialog)> close;
    } cases[] = {
        {"OK clicked", [&](XWindow) { PressAboutOk(Desktop()); }},
        {"O pressed", [&](XWindow) { Input().Tap("o"); }},
        {"Alt+O pressed", [&](XWindow) { AltKey("o"); }},
        // The button has the dialog's focus from the start, and shows it.
        {"Space on the focused OK",
         [&](XWindow dialog) {
             std::string seen;
             WaitUntil(
                 [&] {
                     const auto box = ShowsFocusBox(Screen().Grab(AboutOkButton(dialog)));
                     seen = box.message();
                     return bool(box);
                 },
                 "the OK button's focus box", DefaultTimeout(), [&] { return "; " + seen; });
             Input().Tap("space");
         }},
        {"closed by the window manager", [&](XWindow dialog) { Windows().Close(dialog); }},
    };
    int row = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WaitUntilActive(main);
        const XWindow dialog = OpenAbout();
        c.close(dialog);
        Windows().WaitUntilNoWindow("About");

        EXPECT_TRUE(app->Running());
        EXPECT_EQ(Windows().VisibleTopLevels("zorv2"), (std::vector<XWindow>{main}));
        const Point mark{60, row};
        Dab(mark);
        EXPECT_TRUE(IsMark(WaitForMarks({mark}, kBrightWhite), mark, 3, kBrightWhite))
            << "the paint window runs on";
        Windows().Activate(main);
        row += 40;
    }
}

TEST_F(Zorv2, ClosedMainWindowLeavesTheDialogAndTheProgramEndsWithIt)
{
    const struct {
        std::string how;
        bool byWindowManager;
    } cases[] = {{"OK clicked", false}, {"closed by the window manager", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        StartDesktop({});
        StartRestored();
        const XWindow dialog = OpenAbout();

        Windows().Close(main);
        Windows().WaitUntilNoWindow("zorv2");
        ExpectStillRunning();
        EXPECT_EQ(Windows().VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));

        if (c.byWindowManager) {
            Windows().Close(dialog);
        } else {
            PressAboutOk(Desktop());
        }
        EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
        EXPECT_EQ(app->Stderr(), "");
    }
}

TEST_F(Zorv2, ClosingTheMainWindowAloneEndsTheProgram)
{
    StartRestored();
    Windows().Close(main);
    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
    EXPECT_EQ(app->Stderr(), "");
}

// The dialog has no default or cancel button: its OK answers neither key.
TEST_F(Zorv2, EscapeAndReturnCloseNeitherTheMainWindowNorTheDialog)
{
    StartRestored();
    Input().Tap("Escape");
    Input().Tap("Return");
    // Keys are handled in order: the dialog opening proves both were seen.
    const XWindow dialog = OpenAbout();
    EXPECT_TRUE(Windows().Viewable(main));

    Input().Tap("Escape");
    Input().Tap("Return");
    const Point proof{100, 100};
    Dab(proof);
    WaitForMarks({proof}, kBrightWhite);
    EXPECT_TRUE(Windows().Viewable(dialog));
    EXPECT_TRUE(Windows().Viewable(main));
    EXPECT_TRUE(app->Running());
}

TEST_F(Zorv2, PictureSurvivesADropdownOpenedAndClosedOverIt)
{
    StartRestored();
    ChooseBrush(5);
    std::vector<Point> lastRow;
    for (int y = 10; y < area.height; y += 20) {
        lastRow.clear();
        for (int x = 10; x < area.width; x += 20) {
            lastRow.push_back({x, y});
        }
        Drag(lastRow);
    }
    WaitForMarks({lastRow.back()}, kBrightWhite);
    const Image before = Screen().WaitUntilStill(area);

    const struct {
        std::string menu;
        std::string key;
    } dropdowns[] = {{"Brush", "b"}, {"Color", "c"}};
    for (const auto& d : dropdowns) {
        SCOPED_TRACE(d.menu);
        AltKey(d.key);
        const Image covered = Screen().WaitUntil(
            area, [&](const Image& image) { return image != before; },
            "the dropdown to open over the picture");
        int markPixelsCovered = 0;
        for (size_t i = 0; i < before.Pixels().size(); ++i) {
            markPixelsCovered +=
                before.Pixels()[i] == kBrightWhite && covered.Pixels()[i] != kBrightWhite;
        }
        EXPECT_GT(markPixelsCovered, 0) << "the dropdown lies over marks";

        Input().Tap("Escape");
        Image last;
        WaitUntil([&] { return (last = Screen().Grab(area)) == before; },
                  "the picture to come back unchanged", DefaultTimeout(),
                  [&] {
                      int differing = 0;
                      for (size_t i = 0; i < before.Pixels().size(); ++i) {
                          differing += before.Pixels()[i] != last.Pixels()[i];
                      }
                      return "; " + std::to_string(differing) + " pixels differ";
                  });
    }
}

TEST_F(Zorv2, MinimizedAndRestoredThePictureIsErased)
{
    StartRestored();
    const std::vector<Point> marks = {{50, 50}, {150, 100}, {250, 150}};
    Drag({{40, 40}, marks[0], marks[1], marks[2]});
    WaitForMarks(marks, kBrightWhite);

    // The window as it was first: the area of a window come back at another size holds
    // other pixels, blank whether or not the picture was erased.
    ASSERT_TRUE(MinimizeAndRestore(main));
    LocateArea();
    WaitForBlankArea("the picture to be erased");
}

TEST_F(Zorv2, KeysTypedIntoTheActiveWindowNeverReachTheWindowUnderThePointer)
{
    // Each case: which window is active, where the pointer rests, keys that would change the
    // window under the pointer, then keys the active window answers, which prove the first
    // ones were handled (keys are handled in order).
    struct Case {
        std::string what;
        bool dialogActive;
        std::vector<std::string> keys;
        std::vector<std::string> proof;
        std::function<void()> proofSeen;
    };
    StartRestored();
    const std::vector<Point> marks = {{40, 40}, {120, 80}};
    const Case cases[] = {
        {"the dialog active, the pointer over the picture: C&lear and the brush stay",
         true,
         {"Alt+l", "Alt+b", "5"},
         {"o"},
         [&] { Windows().WaitUntilNoWindow("About"); }},
        {"the main window active, the pointer over OK: the dialog stays",
         false,
         {"Alt+o"},
         {"Alt+l"},
         [&] { WaitForBlankArea("C&lear to erase the picture"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitUntilActive(main);
        const XWindow dialog = OpenAbout();
        Drag({{30, 30}, marks[0], marks[1]}); // the main window works behind the dialog
        WaitForMarks(marks, kBrightWhite);
        const XWindow active = c.dialogActive ? dialog : main;
        Windows().Activate(active);
        WaitUntilActive(active);
        if (c.dialogActive) {
            Input().MoveTo(main, InClient({200, 150}));
        } else {
            Input().MoveTo(dialog, AboutOkCentre(Desktop(), dialog));
        }

        for (const auto* keys : {&c.keys, &c.proof}) {
            for (const std::string& key : *keys) {
                if (key.size() == 1) {
                    Input().Tap(key);
                } else {
                    AltKey(key.substr(4)); // "Alt+l"
                }
            }
        }
        c.proofSeen();

        EXPECT_TRUE(app->Running());
        if (c.dialogActive) {
            const Image picture = Screen().WaitUntilStill(area);
            for (const Point& p : marks) {
                EXPECT_EQ(picture.At(p.x, p.y), kBrightWhite) << "the picture was erased";
            }
            Windows().Activate(main);
            WaitUntilActive(main);
            const Point next{200, 120};
            Dab(next);
            EXPECT_TRUE(IsMark(WaitForMarks({next}, kBrightWhite), next, 3, kBrightWhite))
                << "the brush changed";
        } else {
            EXPECT_EQ(Windows().VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));
            Windows().Close(dialog);
            Windows().WaitUntilNoWindow("About");
        }
    }
}

// Keys as a user's keyboard sends them: the keys at fixed places, whatever the layout makes
// of them.
class PhysicalKeys {
public:
    // The places of the named keys, read while the server still has its US layout.
    PhysicalKeys(const VirtualDisplay& display, std::vector<std::string> names) : display(display)
    {
        for (const std::string& name : names) {
            codes.emplace_back(
                name, XKeysymToKeycode(display.Connection(), XStringToKeysym(name.c_str())));
        }
    }

    void Chord(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names) {
            Send(name, true);
        }
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            Send(*name, false);
        }
    }

private:
    void Send(const std::string& name, bool down) const
    {
        const auto found = std::find_if(codes.begin(), codes.end(),
                                        [&](const auto& code) { return code.first == name; });
        ASSERT_NE(found, codes.end()) << name;
        XTestFakeKeyEvent(display.Connection(), found->second, down ? True : False, CurrentTime);
        display.Sync();
        std::this_thread::sleep_for(20ms);
    }

    const VirtualDisplay& display;
    std::vector<std::pair<std::string, unsigned>> codes;
};

TEST_F(Zorv2, AccessKeysWorkOnEveryLayoutByTheKeysLatinLetters)
{
    const struct {
        std::string layout;
        int group; // the layout group in use: 0 is the first named
    } cases[] = {{"us", 0}, {"ru", 0}, {"us,ru", 0}, {"us,ru", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout + ", group " + std::to_string(c.group));
        VirtualDisplay& display = StartDesktop({});
        const PhysicalKeys keys(display, {"Alt_L", "a", "b", "c", "l", "o", "5", "Escape"});
        ChildProcess setxkbmap("setxkbmap",
                               {.args = {"-layout", c.layout}, .display = display.Name()});
        ASSERT_EQ(setxkbmap.WaitExit(), ExitStatus::Exited(0)) << setxkbmap.Stderr();
        XkbLockGroup(display.Connection(), XkbUseCoreKbd, static_cast<unsigned>(c.group));
        display.Sync();
        XkbStateRec state{};
        XkbGetState(display.Connection(), XkbUseCoreKbd, &state);
        ASSERT_EQ(state.group, c.group);

        StartRestored();
        const std::vector<Point> marks = {{40, 40}, {120, 80}};
        Drag({{30, 30}, marks[0], marks[1]});
        WaitForMarks(marks, kBrightWhite);
        keys.Chord({"Alt_L", "l"});
        WaitForBlankArea("C&lear to erase the picture");

        keys.Chord({"Alt_L", "b"});
        keys.Chord({"5"});
        const Point wide{60, 60};
        Dab(wide);
        EXPECT_TRUE(IsMark(WaitForMarks({wide}, kBrightWhite), wide, 15, kBrightWhite))
            << "&Brush, then Size &5";

        keys.Chord({"Alt_L", "c"});
        WaitUntil([&] { return !Windows().Popups().empty(); }, "the &Color dropdown to open");
        keys.Chord({"Escape"});
        WaitUntil([&] { return Windows().Popups().empty(); }, "the dropdown to close");

        keys.Chord({"Alt_L", "a"});
        const XWindow dialog = Windows().WaitForWindow("About");
        WaitUntilActive(dialog);
        keys.Chord({"o"});
        Windows().WaitUntilNoWindow("About");
        EXPECT_TRUE(app->Running());
    }
}

TEST_F(Zorv2, EveryMoveOfADragSentWithoutAPauseLeavesItsMark)
{
    StartRestored();
    // Sent at once, or each taken by the server before the next: either way they reach the
    // program faster than it reads them (the server may give queued moves the pointer's
    // latest position, so only the last one's place is certain).
    const struct {
        std::string how;
        bool eachTaken;
        int row;
    } cases[] = {{"sent at once", false, 30}, {"each taken by the server", true, 110}};
    Display* x = Desktop().Connection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<Point> path;
        for (int column = 20; column <= 290; column += 10) {
            path.push_back({column, c.row + (column / 10 % 2) * 40});
        }
        const auto onRoot = [&](Point p) { return Point{area.x + p.x, area.y + p.y}; };
        const Point press{10, c.row};
        XTestFakeMotionEvent(x, -1, onRoot(press).x, onRoot(press).y, CurrentTime);
        Desktop().Sync();
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        for (const Point& p : path) {
            XTestFakeMotionEvent(x, -1, onRoot(p).x, onRoot(p).y, CurrentTime);
            if (c.eachTaken) {
                Desktop().Sync();
            }
        }
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        Desktop().Sync();

        const Image picture = WaitForMarks({path.back()}, kBrightWhite);
        EXPECT_TRUE(IsMark(picture, path.back(), 3, kBrightWhite)) << "the last move's mark";
        EXPECT_EQ(picture.At(press.x, press.y), kBlack) << "the press paints nothing";
    }
}

} // namespace
