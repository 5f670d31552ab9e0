// What keeps zorv2's picture and what does not, as a user sees it on the screen: another
// program's window over it keeps it; a resize keeps it where it is, shows
// the background where the window grew, and loses what a smaller window cut off.

#include "tests/e2e/support/E2e.h"

#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrightWhite = Rgb::FromHex(0xFFFFFF);
// The harness's server reports 96 dpi: 15 twips a pixel.
constexpr int kAreaHeight = 3195 / 15;

class Picture : public E2eTest {
protected:
    // zorv2 restored to its design size, moved aside, its drawing area covered with a grid of
    // marks; returns the picture.
    Image StartPainted()
    {
        app = &Launch(ZORV2_PATH);
        main = Windows().WaitForWindow("zorv2");
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
        Windows().RequestMaximized(main, false);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ", false);
        const Rect restored = Windows().WaitUntilStill(main);
        // At the design size the drawing area has its design height; the menu bar above it
        // keeps its height at every size.
        menuBar = restored.height - kAreaHeight;
        Move({20, 40, restored.width, restored.height});
        WaitUntil([&] { return Windows().FocusWindow() == main; }, "the keys on zorv2");

        std::vector<Point> last;
        for (int y = 10; y < area.height; y += 20) {
            last.clear();
            for (int x = 10; x < area.width; x += 20) {
                last.push_back({x, y + menuBar});
            }
            Desktop().Input().Drag(main, last);
        }
        Screen().WaitUntil(
            area,
            [&](const Image& i) {
                return i.At(last.back().x, last.back().y - menuBar) == kBrightWhite;
            },
            "the last mark");
        return Screen().WaitUntilStill(area);
    }

    // Asks the window manager for the client's place and size, waits for it, and finds the
    // drawing area again: the client area's bottom, below the menu bar.
    void Move(Rect client)
    {
        Windows().RequestGeometry(main, client);
        Windows().WaitUntil(
            main, [&](const Rect& r) { return r == client; }, "the new geometry");
        area = {client.x, client.y + menuBar, client.width, client.height - menuBar};
    }

    void ExpectPicture(const Image& expected, Rect where, const std::string& what)
    {
        Image last;
        WaitUntil([&] { return (last = Screen().Grab(where)) == expected; }, what, DefaultTimeout(),
                  [&] {
                      int differing = 0;
                      for (size_t i = 0; i < expected.Pixels().size(); ++i) {
                          differing += expected.Pixels()[i] != last.Pixels()[i];
                      }
                      return "; " + std::to_string(differing) + " pixels differ";
                  });
    }

    WindowInspector Windows() { return Desktop().Windows(); }
    ScreenReader Screen() { return Desktop().Screen(); }

    ChildProcess* app = nullptr;
    XWindow main = 0;
    int menuBar = 0;
    Rect area;
};

TEST_F(Picture, AnotherProgramsWindowOverItKeepsIt)
{
    const Image before = StartPainted();
    const Rect painted = area;
    // Another program's window shown over the marks at one place after another, each gone
    // again before the next: the picture comes back from under each.
    for (const char* at : {"150x100+60+120", "150x100+160+140", "200x60+40+200"}) {
        SCOPED_TRACE(at);
        ChildProcess other(
            "xev", {.args = {"-geometry", at, "-name", "Cover"}, .display = Desktop().Name()});
        Windows().WaitForWindow("Cover");
        Screen().WaitUntil(
            painted, [&](const Image& i) { return i != before; },
            "the other window over the marks");
        other.Kill();
        Windows().WaitUntilNoWindow("Cover");
        ExpectPicture(before, painted, "the picture back unchanged");
    }
}

TEST_F(Picture, AResizeKeepsItWhereItIsAndLosesWhatTheSmallerWindowCutOff)
{
    const Image before = StartPainted();
    const Rect painted = area;
    const Rect client = Windows().Geometry(main);

    Move({client.x, client.y, client.width + 120, client.height + 80});
    ExpectPicture(before, painted, "the picture where it was in the bigger window");
    // What the window grew by shows the background.
    const Image grown = Screen().WaitUntilStill(area);
    EXPECT_EQ(grown.Count(kBlack, {painted.width, 0, 120, area.height}), 120 * area.height);
    EXPECT_EQ(grown.Count(kBlack, {0, painted.height, area.width, 80}), area.width * 80);

    const int cut = 100;
    Move({client.x, client.y, client.width - cut, client.height});
    Move(client);
    Screen().WaitUntilStill(area);
    // The kept part as it was, the part cut off and uncovered again blank.
    const Rect kept{painted.x, painted.y, painted.width - cut, painted.height};
    std::vector<Rgb> keptPixels;
    for (int y = 0; y < kept.height; ++y) {
        for (int x = 0; x < kept.width; ++x) {
            keptPixels.push_back(before.At(x, y));
        }
    }
    ExpectPicture(Image(kept, keptPixels), kept, "the part the smaller window kept");
    const Image back = Screen().Grab(area);
    EXPECT_EQ(back.Count(kBlack, {painted.width - cut, 0, cut, painted.height}),
              cut * painted.height)
        << "the part cut off was lost";
    EXPECT_LT(before.Count(kBlack, {painted.width - cut, 0, cut, painted.height}),
              cut * painted.height)
        << "there were marks in the part cut off";
}

} // namespace
