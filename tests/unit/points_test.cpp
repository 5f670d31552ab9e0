/*
 * Checks the endless dot loop of Form2 against a recording platform with scripted random values.
 * Activating the window erases once and then, for each dot, takes three random values, plots and
 * pumps. Activated does not return by itself, so tests end the program from inside a pump and
 * expect ProgramEnded. Scripts must be queued before the run, and changes made in a pump reach the
 * next dot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>

#include "common/window/Program.h"
#include "display/points/Form2.h"
#include "tests/support/RecordingPlatform.h"

namespace {

using points::Form2;

// Gives n / 2^24, which a float holds exactly for n up to 2^24. That lets a test name the two
// neighbouring values on either side of a rounding limit.
float FromBits(int n) { return static_cast<float>(n) * 0x1p-24f; }

// Returns -1 for a colour outside the palette, so callers must check before using the result as an
// index.
int PaletteIndexOf(Color color)
{
    const auto found = std::find(Palette.begin(), Palette.end(), color);
    return found == Palette.end() ? -1 : static_cast<int>(found - Palette.begin());
}

class PointsTest : public ::testing::Test {
protected:
    PointsTest()
    {
        platform.newWindowWidth = 1024;
        platform.newWindowHeight = 768;
        form = &ShowForm<Form2>();
        window = platform.Window("Form1");
    }

    // Activates the window and lets the endless loop draw this many dots; the program
    // ends inside the pump after the last one.
    void RunDots(int dots, std::function<void(int)> eachPump = {})
    {
        platform.onPump = [=](int pump) {
            if (eachPump) {
                // Runs before the program is ended, so the callback also sees the last dot.
                eachPump(pump);
            }
            // Pumps count from 0 and follow their dot: with dots = 2 the program ends in pump 1.
            if (pump + 1 == dots) {
                EndProgram();
            }
        };
        EXPECT_THROW(window->listener.Activated(), ProgramEnded);
    }

    RecordingPlatform platform;
    Program program{platform};
    Form2* form = nullptr;
    RecordingWindow* window = nullptr;
};

TEST_F(PointsTest, ErasesOnceThenPlotsFivePixelDotsInPaletteColours)
{
    platform.ScriptRandom({0.5f, 0.25f, 0.5f, 0.5f, 0.25f, 0.1f});
    RunDots(2);
    ASSERT_EQ(platform.ops.size(), 3u);
    EXPECT_EQ(platform.ops[0].kind, DrawOp::Erase);
    const DrawOp& first = platform.ops[1];
    EXPECT_EQ(first.kind, DrawOp::Dot);
    // 0.5 * 1024 = 512 across and 0.25 * 768 = 192 down; the third value picks the colour, 0.5 *
    // 15 = 7.5.
    EXPECT_EQ(first.a, (PointF{512, 192}));
    // 7.5 rounds to the even 8, gray; 1.5 to 2, green.
    EXPECT_EQ(first.pen, (Pen{PaletteColor(8), 5}));
    EXPECT_EQ(platform.ops[2].pen, (Pen{PaletteColor(2), 5}));
    EXPECT_EQ(form->PenWidth(), 5);
    EXPECT_TRUE(form->IsPixelScale());
}

TEST_F(PointsTest, TheColourIndexRoundsHalfToEvenOnTheExactProduct)
{
    const struct {
        float random;
        int index;
    } cases[] = {
        {0.0f, 0},
        {FromBits(559240), 0}, // 0.4999995
        {FromBits(559241), 1}, // 0.5000004
        {0.1f, 2},             // 1.5
        {0.5f, 8},             // 7.5
        // 6.50000006: a single-precision product would round to 6.5, then to 6.
        {FromBits(7270127), 7},
        {FromBits(16217975), 14}, // 14.4999996
        {FromBits(16217976), 15}, // 14.5000005
        {FromBits((1 << 24) - 1), 15},
    };
    for (const auto& c : cases) {
        // Called once per case, so the scripts queue up: three values for each dot, with the
        // position fixed and the colour value varied.
        platform.ScriptRandom({0.5f, 0.5f, c.random});
    }
    RunDots(static_cast<int>(std::size(cases)));
    const auto dots = platform.OpsOf(DrawOp::Dot);
    ASSERT_EQ(dots.size(), std::size(cases));
    for (std::size_t i = 0; i < dots.size(); ++i) {
        EXPECT_EQ(PaletteIndexOf(dots[i].pen.color), cases[i].index) << cases[i].random;
    }
}

TEST_F(PointsTest, TakesThreeValuesPerDotInTheOrderXYColour)
{
    platform.ScriptRandom({0.125f, 0.75f, 0.0f, 0.875f, 0.0625f, 0.99f, 0.25f, 0.5f, 0.2f});
    RunDots(3);
    const auto dots = platform.OpsOf(DrawOp::Dot);
    ASSERT_EQ(dots.size(), 3u);
    // Distinct values expose a swapped order: 0.125 * 1024 = 128, 0.75 * 768 = 576, and colour 0.
    // In the second dot 0.99 * 15 = 14.85 rounds to 15.
    EXPECT_EQ(dots[0].a, (PointF{128, 576}));
    EXPECT_EQ(PaletteIndexOf(dots[0].pen.color), 0);
    EXPECT_EQ(dots[1].a, (PointF{896, 48}));
    EXPECT_EQ(PaletteIndexOf(dots[1].pen.color), 15);
    EXPECT_EQ(dots[2].a, (PointF{256, 384}));
    EXPECT_EQ(PaletteIndexOf(dots[2].pen.color), 3);
    EXPECT_EQ(platform.randomCalls, 9);
}

TEST_F(PointsTest, PumpsOnceAfterEveryDot)
{
    std::vector<std::size_t> dotsAtPump;
    RunDots(50, [&](int) { dotsAtPump.push_back(platform.OpsOf(DrawOp::Dot).size()); });
    ASSERT_EQ(dotsAtPump.size(), 50u);
    for (std::size_t pump = 0; pump < dotsAtPump.size(); ++pump) {
        EXPECT_EQ(dotsAtPump[pump], pump + 1);
    }
    EXPECT_EQ(platform.randomCalls, 150);
    // Nothing but the first erase and the dots.
    EXPECT_EQ(platform.OpsOf(DrawOp::Erase).size(), 1u);
    EXPECT_EQ(platform.ops.size(), 51u);
}

TEST_F(PointsTest, ANewSizeReachesTheNextDot)
{
    platform.ScriptRandom({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    RunDots(2, [&](int pump) {
        // Pump 0 comes after the first dot, which keeps {512, 384}; the second is scaled by the
        // new size, 0.5 * 640 = 320 and 0.5 * 400 = 200.
        if (pump == 0) {
            window->width = 640;
            window->height = 400;
        }
    });
    const auto dots = platform.OpsOf(DrawOp::Dot);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].a, (PointF{512, 384}));
    EXPECT_EQ(dots[1].a, (PointF{320, 200}));
}

TEST_F(PointsTest, ClosingTheDialogInsideThePumpEndsTheLoop)
{
    platform.onPump = [&](int pump) {
        if (pump == 2) {
            // The click opens the About dialog and its first button closes it, which ends the
            // program. Pump 2 follows the third dot, hence three dots.
            window->listener.Clicked();
            RecordingWindow& about = *platform.Window("About");
            about.listener.Command(about.design.buttons.at(0).onClick);
        }
    };
    EXPECT_THROW(window->listener.Activated(), ProgramEnded);
    EXPECT_EQ(platform.OpsOf(DrawOp::Dot).size(), 3u);
    EXPECT_EQ(platform.endCalls, 1);
}

TEST_F(PointsTest, WithTheRealGeneratorAllSixteenColoursOccurTheEndsHalfAsOften)
{
    constexpr int dots = 200000;
    std::array<int, 16> counts{};
    bool inside = true;
    RunDots(dots, [&](int) {
        const DrawOp& dot = platform.ops.back();
        const int index = PaletteIndexOf(dot.pen.color);
        // A failure here leaves just the callback, which keeps -1 from indexing counts; the total
        // checked after the run would then fall short.
        ASSERT_GE(index, 0);
        ++counts[static_cast<std::size_t>(index)];
        inside = inside && dot.a.x >= 0 && dot.a.x < 1024 && dot.a.y >= 0 && dot.a.y < 768;
        platform.ops.pop_back(); // keeps the recording small
    });
    EXPECT_TRUE(inside);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), dots);
    // The mean leaves out both ends. Rounding gives indexes 1 to 14 a full unit of the range 0 to
    // 15 but 0 and 15 half a unit, so about 13333 against 6667 of the 200000 dots.
    const double middleMean = std::accumulate(counts.begin() + 1, counts.end() - 1, 0) / 14.0;
    for (int index = 1; index <= 14; ++index) {
        EXPECT_GT(counts[static_cast<std::size_t>(index)], 0.8 * middleMean) << index;
        EXPECT_LT(counts[static_cast<std::size_t>(index)], 1.2 * middleMean) << index;
    }
    for (const int end : {0, 15}) {
        const double ratio = counts[static_cast<std::size_t>(end)] / middleMean;
        EXPECT_GT(ratio, 0.35) << end;
        EXPECT_LT(ratio, 0.65) << end;
    }
}

} // namespace
