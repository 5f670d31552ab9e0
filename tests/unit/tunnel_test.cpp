/*
 * Checks the tunnel animation frame by frame on a recording platform. Activating the window plays
 * 1001 frames before it returns; each draws 26 rectangles, pumps, then draws 26 diamonds as 104
 * lines, and one more pump follows the last frame. The fixture splits the recording into
 * rectangles and lines so that tests can pick out a frame by number. Tests that need to resize or
 * end the program part way set onPump before activating.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/window/Program.h"
#include "display/tunnel/TunnelForm.h"
#include "tests/support/RecordingPlatform.h"

namespace {

using tunnel::TunnelForm;

constexpr int frames = 1001;
// A frame has 26 steps, k = 50 down to 0 by twos for the rectangles; each diamond takes four
// lines, so 26 * 4 = 104.
constexpr std::size_t boxesPerFrame = 26;
constexpr std::size_t linesPerFrame = 104;

int PaletteIndexOf(Color color)
{
    const auto found = std::find(Palette.begin(), Palette.end(), color);
    return found == Palette.end() ? -1 : static_cast<int>(found - Palette.begin());
}

class TunnelTest : public ::testing::Test {
protected:
    // The size has to be set before ShowForm creates the window. The pointer kept afterwards is
    // valid while that window exists.
    explicit TunnelTest(int width = 800, int height = 600)
    {
        platform.newWindowWidth = width;
        platform.newWindowHeight = height;
        ShowForm<TunnelForm>();
        window = platform.Window("zorv1");
    }

    // Runs the animation and keeps its rectangles and lines apart.
    void Activate()
    {
        // Returns after the whole animation. If the program ends in a pump, the exception skips
        // the two lines below and boxes and lines stay as they were, so such tests read
        // platform.ops instead.
        window->listener.Activated();
        boxes = platform.OpsOf(DrawOp::Box);
        lines = platform.OpsOf(DrawOp::Line);
    }

    // The rectangles, or the diamonds' lines, of one frame of the first run.
    std::vector<DrawOp> BoxesOf(int frame) const { return Slice(boxes, frame, boxesPerFrame); }
    std::vector<DrawOp> LinesOf(int frame) const { return Slice(lines, frame, linesPerFrame); }

    RecordingPlatform platform;
    Program program{platform};
    RecordingWindow* window = nullptr;
    std::vector<DrawOp> boxes;
    std::vector<DrawOp> lines;

private:
    // Copies one frame's share out of the list: frame 2 of the rectangles is entries 52 to 77. The
    // range is not checked, so the list must reach that far.
    static std::vector<DrawOp> Slice(const std::vector<DrawOp>& all, int frame,
                                     std::size_t perFrame)
    {
        const auto begin = all.begin() + static_cast<std::ptrdiff_t>(frame * perFrame);
        return {begin, begin + static_cast<std::ptrdiff_t>(perFrame)};
    }
};

TEST_F(TunnelTest, PlaysExactly1001FramesEachPumpingBetweenRectanglesAndDiamonds)
{
    std::vector<std::size_t> opsAtPump;
    platform.onPump = [&](int) { opsAtPump.push_back(platform.ops.size()); };
    Activate();
    ASSERT_EQ(opsAtPump.size(), 1002u);
    const std::size_t perFrame = boxesPerFrame + linesPerFrame;
    for (std::size_t f = 0; f < 1001; ++f) {
        // Pump f comes after f whole frames of 130 operations and the 26 rectangles of the current
        // one: 26, 156, 286 and so on.
        ASSERT_EQ(opsAtPump[f], f * perFrame + boxesPerFrame) << f;
    }
    EXPECT_EQ(opsAtPump.back(), 1001 * perFrame); // once more after the last frame
    EXPECT_EQ(platform.ops.size(), 1001 * perFrame);
    for (std::size_t i = 0; i < platform.ops.size(); ++i) {
        const DrawOp::Kind expected = i % perFrame < boxesPerFrame ? DrawOp::Box : DrawOp::Line;
        ASSERT_EQ(platform.ops[i].kind, expected) << i;
    }
}

TEST_F(TunnelTest, RectangleColoursMoveOnePaletteEntryAFrame)
{
    Activate();
    // Entry j is (50 - 2j) % 15: 50 gives 5, 48 gives 3, 46 gives 1, 44 gives 14. The cycle has 15
    // colours, so palette entry 15 does not appear.
    const int firstFrame[boxesPerFrame] = {5, 3, 1, 14, 12, 10, 8,  6,  4, 2, 0, 13, 11,
                                           9, 7, 5, 3,  1,  14, 12, 10, 8, 6, 4, 2,  0};
    for (int f = 0; f < frames; ++f) {
        const auto frameBoxes = BoxesOf(f);
        for (std::size_t j = 0; j < boxesPerFrame; ++j) {
            ASSERT_EQ(PaletteIndexOf(frameBoxes[j].pen.color), (firstFrame[j] + f) % 15)
                << "frame " << f << ", rectangle " << j;
            ASSERT_EQ(frameBoxes[j].pen.width, 8);
        }
    }
    const auto last = BoxesOf(1000);
    // Frame 1000 moves each start colour by 1000: (5 + 1000) % 15 = 0 for the first rectangle and
    // (0 + 1000) % 15 = 10 for the last.
    EXPECT_EQ(last.front().pen.color, PaletteColor(0)); // black
    EXPECT_EQ(last.back().pen.color, PaletteColor(10)); // light green
}

TEST_F(TunnelTest, RectanglesAreNestedAboutTheCentre)
{
    Activate();
    const auto first = BoxesOf(0);
    EXPECT_EQ(first[0].a, (PointF{0, 0})); // along the edges
    EXPECT_EQ(first[0].b, (PointF{800, 600}));
    // The inset shrinks with k: at 48 of 50 the corner is 400 - 400 * 48 / 50 = 16 across and 300
    // - 300 * 48 / 50 = 12 down.
    EXPECT_EQ(first[1].a, (PointF{16, 12})); // k = 48
    EXPECT_EQ(first[1].b, (PointF{784, 588}));
    EXPECT_EQ(first[25].a, (PointF{400, 300})); // k = 0, collapsed
    EXPECT_EQ(first[25].b, (PointF{400, 300}));
}

TEST_F(TunnelTest, TheDiamondsStartInTheLastRectanglesColour)
{
    Activate();
    for (int f = 0; f < frames; ++f) {
        const auto frameLines = LinesOf(f);
        // The step 0 diamond, a point at the centre, keeps the pen colour of the rectangles.
        ASSERT_EQ(PaletteIndexOf(frameLines[0].pen.color), f % 15) << f;
        ASSERT_EQ(frameLines[0].a, (PointF{400, 300}));
        // The step 50 diamond joins the midpoints of the sides, in step 48's colour.
        ASSERT_EQ(frameLines[100].a, (PointF{0, 300}));
        ASSERT_EQ(frameLines[100].b, (PointF{400, 0}));
        // A diamond is drawn before the pen moves on to its own colour, so it shows the colour of
        // the step before: step 48 gives 48 % 15 = 3, plus the frame number.
        ASSERT_EQ(PaletteIndexOf(frameLines[100].pen.color), (48 % 15 + f) % 15) << f;
    }
}

TEST_F(TunnelTest, NeverErases)
{
    Activate();
    EXPECT_TRUE(platform.OpsOf(DrawOp::Erase).empty());
    EXPECT_TRUE(platform.OpsOf(DrawOp::Repaint).empty());
}

TEST_F(TunnelTest, ALaterActivationPlaysAllFramesAgain)
{
    Activate();
    Activate();
    // Two runs of 1002 pumps. The recording is not cleared between them, so boxes holds both runs
    // and the second starts at index 1001 * 26.
    EXPECT_EQ(platform.pumps, 2004);
    ASSERT_EQ(boxes.size(), 2 * frames * boxesPerFrame);
    // The second run starts from frame 0 again.
    EXPECT_EQ(PaletteIndexOf(boxes[frames * boxesPerFrame].pen.color), 5);
    EXPECT_EQ(PaletteIndexOf(boxes.back().pen.color), 10);
}

TEST_F(TunnelTest, ANewSizeInsideThePumpWidensTheDiamondsButMovesOnlyTheNextFrame)
{
    // From wider than tall to taller than wide: this frame still tests on the old centre
    // and so takes the new height; the next frame tests on the new centre.
    platform.onPump = [&](int pump) {
        // Pump 0 falls inside frame 0, after its rectangles and before its diamonds, which is why
        // one frame can mix the old centre with the new size.
        if (pump == 0) {
            window->width = 600;
            window->height = 800;
        }
    };
    Activate();
    const auto first = LinesOf(0);
    EXPECT_EQ(first[0].a, (PointF{400, 300})); // the old centre
    EXPECT_EQ(first[100].a, (PointF{0, 300}));
    EXPECT_EQ(first[100].b, (PointF{400, 0}));
    EXPECT_EQ(first[0].pen.width, 32); // 800 / 25

    const auto next = BoxesOf(1);
    EXPECT_EQ(next[0].b, (PointF{600, 800}));
    EXPECT_EQ(next[25].a, (PointF{300, 400}));
    EXPECT_EQ(LinesOf(1)[0].pen.width, 24); // 600 / 25
}

TEST_F(TunnelTest, ClosingTheDialogInsideAPumpEndsTheProgramWithoutFinishingTheFrame)
{
    std::size_t opsBeforeClosing = 0;
    platform.onPump = [&](int pump) {
        if (pump == 3) {
            // A typed character opens the About dialog, and closing that dialog ends the program
            // from within the pump.
            window->listener.CharacterTyped('q');
            RecordingWindow& about = *platform.Window("About");
            opsBeforeClosing = platform.ops.size();
            about.listener.CloseRequested();
        }
    };
    EXPECT_THROW(Activate(), ProgramEnded);
    // Pump 3 belongs to the fourth frame, so three whole frames and its 26 rectangles stand before
    // it: 3 * 130 + 26 = 416. The count must not grow after that, since the diamonds of that frame
    // are skipped.
    EXPECT_EQ(opsBeforeClosing, 3 * (boxesPerFrame + linesPerFrame) + boxesPerFrame);
    EXPECT_EQ(platform.ops.size(), opsBeforeClosing);
    EXPECT_EQ(platform.pumps, 4);
}

struct PenWidthCase {
    int width;
    int height;
    int penWidth;
};

// Does not build on TunnelTest, whose constructor opens the form at once; here the size comes from
// the parameter and must be set before the form is shown.
class DiamondPenWidth : public ::testing::TestWithParam<PenWidthCase> {
protected:
    RecordingPlatform platform;
    Program program{platform};
};

TEST_P(DiamondPenWidth, IsATwentyFifthOfTheSmallerSide)
{
    platform.newWindowWidth = GetParam().width;
    platform.newWindowHeight = GetParam().height;
    ShowForm<TunnelForm>();
    // The first frame is enough.
    platform.onPump = [&](int pump) {
        // Pump 1 lies between the rectangles and the diamonds of the second frame. Ending there
        // leaves exactly the 104 lines of the first frame.
        if (pump == 1) {
            EndProgram();
        }
    };
    EXPECT_THROW(platform.Window("zorv1")->listener.Activated(), ProgramEnded);
    const auto frameLines = platform.OpsOf(DrawOp::Line);
    ASSERT_EQ(frameLines.size(), linesPerFrame);
    for (const DrawOp& line : frameLines) {
        // The quotient is rounded, not cut off: 768 / 25 = 30.72 gives 31 and 1024 / 25 = 40.96
        // gives 41.
        ASSERT_EQ(line.pen.width, GetParam().penWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DiamondPenWidth,
                         ::testing::Values(PenWidthCase{800, 600, 24},   // 24
                                           PenWidthCase{1024, 768, 31},  // 30.72
                                           PenWidthCase{1280, 1024, 41}, // 40.96
                                           PenWidthCase{600, 800, 24},   // taller: the width
                                           PenWidthCase{700, 700, 28})); // square: the height

// The size when the frame starts, the size set during its pump, and the pen width expected for the
// diamonds that follow.
struct ResizeCase {
    int width;
    int height;
    int newWidth;
    int newHeight;
    int penWidth;
};

class DiamondPenWidthAfterAResize : public ::testing::TestWithParam<ResizeCase> {
protected:
    RecordingPlatform platform;
    Program program{platform};
};

// The side is chosen on the centre taken at the start of the frame and measured after the
// frame's pump.
TEST_P(DiamondPenWidthAfterAResize, ChoosesTheSideOnTheOldCentreAndMeasuresTheNewSize)
{
    const ResizeCase c = GetParam();
    platform.newWindowWidth = c.width;
    platform.newWindowHeight = c.height;
    ShowForm<TunnelForm>();
    RecordingWindow& window = *platform.Window("zorv1");
    platform.onPump = [&](int pump) {
        // The first pump resizes the window and the next ends the program, so the lines recorded
        // are those drawn right after the resize.
        if (pump == 0) {
            window.width = c.newWidth;
            window.height = c.newHeight;
        } else {
            EndProgram();
        }
    };
    EXPECT_THROW(window.listener.Activated(), ProgramEnded);
    const auto lines = platform.OpsOf(DrawOp::Line);
    ASSERT_EQ(lines.size(), linesPerFrame);
    // From 800 by 600 to 600 by 800, the old centre says wider than tall, so the height counts,
    // and its new value gives 800 / 25 = 32. A square start also takes the height: 700 / 25 = 28
    // when just the width grows.
    EXPECT_EQ(lines[0].pen.width, c.penWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DiamondPenWidthAfterAResize,
    ::testing::Values(ResizeCase{800, 600, 600, 800, 32},   // was wider: the new height
                      ResizeCase{600, 800, 800, 600, 32},   // was taller: the new width
                      ResizeCase{700, 700, 700, 800, 32},   // was square: the new height
                      ResizeCase{700, 700, 800, 700, 28})); // was square: the new height

} // namespace
