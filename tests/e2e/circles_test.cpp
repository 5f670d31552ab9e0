// zorv5 on the real screen: one circle outline every tick, never erased, the same circles on
// every run, and the circles going on behind the About dialog without painting over it.

#include "tests/e2e/support/E2e.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};

int DrawnPixels(const Image& picture)
{
    return static_cast<int>(picture.Pixels().size()) - picture.Count(kBlack);
}

// Every pixel drawn in `earlier` is still drawn (in some colour) in `later`.
bool KeepsEverythingOf(const Image& later, const Image& earlier)
{
    for (size_t i = 0; i < earlier.Pixels().size(); ++i) {
        if (earlier.Pixels()[i] != kBlack && later.Pixels()[i] == kBlack) {
            return false;
        }
    }
    return true;
}

class Circles : public E2eTest {
protected:
    XWindow Start()
    {
        const Started started = E2eTest::Start(ProgramNamed("zorv5"));
        app = &started.process;
        return started.main;
    }

    // The pictures of the screen as the circles come, each different from the one before,
    // from the window's appearance until `count` pictures show something drawn.
    std::vector<Image> WatchCircles(size_t count)
    {
        ScreenReader screen = Desktop().Screen();
        const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
        std::vector<Image> pictures;
        Image last = screen.Grab(whole);
        WaitUntil(
            [&] {
                Image now = screen.Grab(whole);
                if (now != last && DrawnPixels(now) > 0) {
                    pictures.push_back(now);
                }
                last = std::move(now);
                return pictures.size() >= count;
            },
            std::to_string(count) + " pictures with circles", DefaultTimeout(),
            [&] { return "; saw " + std::to_string(pictures.size()); });
        return pictures;
    }

    ChildProcess* app = nullptr;
};

struct CircleShape {
    Rgb colour;
    int pixels = 0;
    Rect box;
};

// The drawn pixels grouped by colour: every circle has a colour of its own.
std::vector<CircleShape> ByColour(const Image& picture)
{
    std::map<Rgb, CircleShape> shapes;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Rgb pixel = picture.At(x, y);
            if (pixel == kBlack) {
                continue;
            }
            CircleShape& shape = shapes[pixel];
            if (shape.pixels == 0) {
                shape = {pixel, 0, {x, y, 1, 1}};
            }
            const int right = std::max(shape.box.x + shape.box.width, x + 1);
            const int bottom = std::max(shape.box.y + shape.box.height, y + 1);
            shape.box.x = std::min(shape.box.x, x);
            shape.box.width = right - shape.box.x;
            shape.box.height = bottom - shape.box.y;
            ++shape.pixels;
        }
    }
    std::vector<CircleShape> result;
    for (const auto& [colour, shape] : shapes) {
        result.push_back(shape);
    }
    return result;
}

TEST_F(Circles, OneOutlineCircleATickPilingUpWithoutErasing)
{
    Start();
    const std::vector<Image> pictures = WatchCircles(6);

    // The first tick draws one circle, of one colour.
    EXPECT_EQ(ByColour(pictures.front()).size(), 1u);
    for (size_t i = 1; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i);
        EXPECT_GT(DrawnPixels(pictures[i]), DrawnPixels(pictures[i - 1]));
        EXPECT_TRUE(KeepsEverythingOf(pictures[i], pictures[i - 1])) << "a circle was erased";
    }

    // Each circle is a one-pixel outline of radius under 120: its pixels lie on a ring about
    // the centre of their bounds. Circles cut off by the screen's edge are left out.
    const Image& last = pictures.back();
    const Rect screen = last.Area();
    int whole = 0;
    for (const CircleShape& circle : ByColour(last)) {
        SCOPED_TRACE(testing::Message() << "circle " << circle.colour << " in " << circle.box);
        EXPECT_LE(circle.box.width, 2 * 120 + 1);
        EXPECT_LE(circle.box.height, 2 * 120 + 1);
        const bool cutOff = circle.box.x == 0 || circle.box.y == 0 ||
                            circle.box.x + circle.box.width == screen.width ||
                            circle.box.y + circle.box.height == screen.height;
        if (cutOff || circle.box.width < 7) {
            continue;
        }
        ++whole;
        const double cx = circle.box.x + (circle.box.width - 1) / 2.0;
        const double cy = circle.box.y + (circle.box.height - 1) / 2.0;
        const double radius = (circle.box.width + circle.box.height - 2) / 4.0;
        int offRing = 0;
        for (int y = circle.box.y; y < circle.box.y + circle.box.height; ++y) {
            for (int x = circle.box.x; x < circle.box.x + circle.box.width; ++x) {
                if (last.At(x, y) == circle.colour &&
                    std::abs(std::hypot(x - cx, y - cy) - radius) > 1.5) {
                    ++offRing;
                }
            }
        }
        EXPECT_EQ(offRing, 0) << "pixels off the ring of radius " << radius;
        // A one-pixel ring has about 4 sqrt(2) r pixels, a two-pixel one twice as many.
        EXPECT_LE(circle.pixels, 2 * std::numbers::pi * radius + 8);
    }
    EXPECT_GT(whole, 0) << "no circle lay wholly on the screen to look at";
}

TEST_F(Circles, CirclesSpreadOverTheWholeScreen)
{
    Start();
    const int w = Desktop().Width();
    const int h = Desktop().Height();
    const Rect quarters[] = {{0, 0, w / 2, h / 2},
                             {w / 2, 0, w / 2, h / 2},
                             {0, h / 2, w / 2, h / 2},
                             {w / 2, h / 2, w / 2, h / 2}};
    ScreenReader screen = Desktop().Screen();
    for (const Rect& quarter : quarters) {
        SCOPED_TRACE(testing::Message() << "quarter " << quarter);
        screen.WaitUntil(
            quarter, [](const Image& i) { return DrawnPixels(i) > 0; },
            "a circle in this quarter of the screen");
    }
}

TEST_F(Circles, EveryRunDrawsTheSameCircles)
{
    // The pictures of two runs, each when it first showed something new; the ticks and the
    // reading of the screen do not keep step, so a run may miss a picture of the other, but
    // pictures with the same amount drawn must be the same picture.
    std::vector<std::vector<Image>> runs;
    for (int run = 0; run < 2; ++run) {
        Start();
        runs.push_back(WatchCircles(5));
        app->Terminate();
        Desktop().Windows().WaitUntilNoWindow("zorv5");
    }
    int matched = 0;
    for (const Image& first : runs[0]) {
        for (const Image& second : runs[1]) {
            if (DrawnPixels(first) == DrawnPixels(second)) {
                EXPECT_TRUE(first == second)
                    << "two runs differ after drawing " << DrawnPixels(first) << " pixels";
                ++matched;
            }
        }
    }
    EXPECT_GT(matched, 0) << "the two runs shared no picture";
}

TEST_F(Circles, CirclesGoOnBehindTheDialogAndNeverOverIt)
{
    const XWindow main = Start();
    WindowInspector windows = Desktop().Windows();
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the window to be active");
    Desktop().Input().Tap("a");
    const XWindow dialog = windows.WaitForWindow("About");
    const Rect frame = windows.FrameGeometry(dialog);
    ScreenReader screen = Desktop().Screen();
    const Image dialogLook = screen.WaitUntilStill(frame);

    // Above and below the dialog, across the whole screen.
    const Rect bands[] = {{0, 0, Desktop().Width(), frame.y},
                          {0, frame.y + frame.height, Desktop().Width(),
                           Desktop().Height() - frame.y - frame.height}};
    for (const Rect& band : bands) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        const int before = DrawnPixels(screen.Grab(band));
        screen.WaitUntil(
            band, [&](const Image& i) { return DrawnPixels(i) > before; },
            "new circles while the dialog is open");
    }
    EXPECT_TRUE(screen.Grab(frame) == dialogLook) << "the dialog was painted over";
    EXPECT_TRUE(windows.Viewable(dialog));
}

} // namespace
