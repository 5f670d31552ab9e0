// zorv6 on the real screen: round 5-pixel dots in palette colours, all over the window, and
// still coming while the About dialog is open, never over it.

#include "tests/e2e/support/E2e.h"
#include "tests/e2e/support/Palette.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

namespace {

using namespace e2e;

constexpr Rgb kBlack = kPalette[0];

int DrawnPixels(const Image& picture)
{
    return static_cast<int>(picture.Pixels().size()) - picture.Count(kBlack);
}

// A dot 5 pixels across, rows of 3, 5, 5, 5 and 3 pixels, centred on (x, y), with none of its
// colour in the corners of its 5 x 5 square nor just outside it: a dot on its own.
bool LoneDotAt(const Image& picture, int x, int y)
{
    const Rgb colour = picture.At(x, y);
    if (colour == kBlack) {
        return false;
    }
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const int far = std::max(std::abs(dx), std::abs(dy));
            const int near = std::min(std::abs(dx), std::abs(dy));
            const bool corner = far == 2 && near == 2;
            const bool inDot = far <= 2 && !corner;
            // Just outside: the corners of the square and the pixels next to its sides.
            const bool justOutside = corner || (far == 3 && near <= 1);
            if (inDot && picture.At(x + dx, y + dy) != colour) {
                return false;
            }
            if (justOutside && picture.At(x + dx, y + dy) == colour) {
                return false;
            }
        }
    }
    return true;
}

bool HasLoneDot(const Image& picture)
{
    for (int y = 3; y < picture.Height() - 3; ++y) {
        for (int x = 3; x < picture.Width() - 3; ++x) {
            if (LoneDotAt(picture, x, y)) {
                return true;
            }
        }
    }
    return false;
}

class Points : public E2eTest {
protected:
    XWindow Start()
    {
        const Started started = E2eTest::Start(ProgramNamed("zorv6"));
        app = &started.process;
        return started.main;
    }

    Rect Screen() { return {0, 0, Desktop().Width(), Desktop().Height()}; }

    ChildProcess* app = nullptr;
};

TEST_F(Points, RoundFivePixelDotsInPaletteColoursOnly)
{
    Start();
    ScreenReader screen = Desktop().Screen();
    const std::set<Rgb> palette(std::begin(kPalette), std::end(kPalette));

    screen.WaitUntil(Screen(), HasLoneDot, "a dot 5 pixels across on its own");

    // Every picture along the way holds palette colours only, and in time all sixteen.
    std::set<Rgb> seen;
    Image last = screen.Grab(Screen());
    int pictures = 0;
    WaitUntil(
        [&] {
            Image now = screen.Grab(Screen());
            if (now == last) {
                return false;
            }
            ++pictures;
            for (const Rgb& colour : now.Colours()) {
                EXPECT_TRUE(palette.count(colour)) << colour << " is no palette colour";
                seen.insert(colour);
            }
            last = std::move(now);
            return pictures >= 5 && seen == palette;
        },
        "five new pictures and every palette colour among the dots", DefaultTimeout(),
        [&] { return "; " + std::to_string(seen.size()) + " colours seen"; });
}

TEST_F(Points, DotsLandAllOverTheWindow)
{
    Start();
    ScreenReader screen = Desktop().Screen();
    const int cellWidth = Desktop().Width() / 4;
    const int cellHeight = Desktop().Height() / 4;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Rect cell{column * cellWidth, row * cellHeight, cellWidth, cellHeight};
            SCOPED_TRACE(testing::Message() << "cell " << cell);
            screen.WaitUntil(
                cell, [](const Image& i) { return DrawnPixels(i) > 0; },
                "dots in this part of the window");
        }
    }
}

TEST_F(Points, DotsGoOnBehindTheDialogAndNeverOverIt)
{
    Start();
    Desktop().Input().Tap("a");
    WindowInspector windows = Desktop().Windows();
    const XWindow dialog = windows.WaitForWindow("About");
    const Rect frame = windows.FrameGeometry(dialog);
    ScreenReader screen = Desktop().Screen();
    const Image dialogLook = screen.WaitUntilStill(frame);

    const Rect bands[] = {{0, 0, Desktop().Width(), frame.y},
                          {0, frame.y + frame.height, Desktop().Width(),
                           Desktop().Height() - frame.y - frame.height}};
    for (const Rect& band : bands) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        for (int change = 0; change < 3; ++change) {
            const Image before = screen.Grab(band);
            screen.WaitUntil(
                band, [&](const Image& i) { return !(i == before); },
                "new dots while the dialog is open");
        }
    }
    EXPECT_TRUE(screen.Grab(frame) == dialogLook) << "dots were drawn over the dialog";
    EXPECT_TRUE(windows.Viewable(dialog));
}

} // namespace
