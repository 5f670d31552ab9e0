#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/diamond/DiamondSeries.h"
#include "common/window/Program.h"
#include "tests/support/RecordingPlatform.h"

namespace {

class Canvas : public Form {
public:
    const FormDesign& Design() const override
    {
        static const FormDesign design{.caption = "Canvas", .background = Color{0, 0, 0}};
        return design;
    }
};

// Single or double precision for the working values may move a corner by far less than
// this; a rounded centre or a misplaced corner moves it by half a pixel or more.
constexpr float Tolerance = 0.001f;

void ExpectNear(PointF actual, PointF expected, const char* what, int k)
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what << " of step " << k;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what << " of step " << k;
}

struct Corners {
    PointF left, top, right, bottom;
};

// The four lines of one diamond, traced left, top, right, bottom and back to left.
void ExpectDiamond(const std::vector<DrawOp>& ops, int k, const Corners& c)
{
    const std::size_t first = static_cast<std::size_t>(k / 2) * 4;
    ASSERT_GE(ops.size(), first + 4);
    const PointF path[] = {c.left, c.top, c.right, c.bottom, c.left};
    for (std::size_t i = 0; i < 4; ++i) {
        const DrawOp& op = ops[first + i];
        EXPECT_EQ(op.kind, DrawOp::Line) << "step " << k;
        ExpectNear(op.a, path[i], "start of a line", k);
        ExpectNear(op.b, path[i + 1], "end of a line", k);
    }
}

class DiamondTest : public ::testing::Test {
protected:
    // The caller has already switched to pixels; the series reads no size of its own.
    DiamondTest() { form.SetPixelScale(); }

    // Lines with the rule's colour for step k; the rule notes when it was asked.
    Color Rule(std::int16_t k)
    {
        consulted.push_back(k);
        opsWhenConsulted.push_back(platform.ops.size());
        return MakeColor(k * 5, 255 - k, 7);
    }

    void Draw(float cx, float cy)
    {
        DiamondSeries(form, cx, cy, [this](std::int16_t k) { return Rule(k); });
    }

    RecordingPlatform platform;
    Program program{platform};
    Form& form = ShowForm<Canvas>();
    std::vector<std::int16_t> consulted;
    std::vector<std::size_t> opsWhenConsulted;
};

TEST_F(DiamondTest, TracesTwentySixDiamondsFromTheCentreToTheSideMidpoints)
{
    Draw(400, 300);

    ASSERT_EQ(platform.ops.size(), 104u);
    // On 800 x 600 each step moves the corners 8 pixels across and 6 down.
    for (int k = 0; k <= 50; k += 2) {
        const float across = 8.0f * k;
        const float down = 6.0f * k;
        ExpectDiamond(
            platform.ops, k,
            {{400 - across, 300}, {400, 300 - down}, {400 + across, 300}, {400, 300 + down}});
    }
}

TEST_F(DiamondTest, CornersOfTheFirstStepsAndTheLastOnEightHundredBySixHundred)
{
    Draw(400, 300);

    ExpectDiamond(platform.ops, 0, {{400, 300}, {400, 300}, {400, 300}, {400, 300}});
    ExpectDiamond(platform.ops, 2, {{384, 300}, {400, 288}, {416, 300}, {400, 312}});
    ExpectDiamond(platform.ops, 50, {{0, 300}, {400, 0}, {800, 300}, {400, 600}});
    // The centre itself goes through as given.
    EXPECT_EQ(platform.ops[0].a, (PointF{400, 300}));
    EXPECT_EQ(platform.ops[3].b, (PointF{400, 300}));
}

TEST_F(DiamondTest, HalfPixelCentresArePassedOnUnrounded)
{
    Draw(400.5f, 300.5f);

    ASSERT_EQ(platform.ops.size(), 104u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(platform.ops[i].a, (PointF{400.5f, 300.5f}));
        EXPECT_EQ(platform.ops[i].b, (PointF{400.5f, 300.5f}));
    }
    ExpectDiamond(platform.ops, 2,
                  {{384.48f, 300.5f}, {400.5f, 288.48f}, {416.52f, 300.5f}, {400.5f, 312.52f}});
    ExpectDiamond(platform.ops, 50, {{0, 300.5f}, {400.5f, 0}, {801, 300.5f}, {400.5f, 601}});
}

TEST_F(DiamondTest, EachDiamondIsInTheColourSetAfterThePreviousOne)
{
    const Color callersColour = MakeColor(1, 2, 3);
    form.SetPenColor(callersColour);

    Draw(400, 300);

    ASSERT_EQ(platform.ops.size(), 104u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(platform.ops[i].pen.color, callersColour) << "line " << i;
    }
    for (int k = 2; k <= 50; k += 2) {
        const Color expected = MakeColor((k - 2) * 5, 255 - (k - 2), 7);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(platform.ops[static_cast<std::size_t>(k / 2) * 4 + i].pen.color, expected)
                << "step " << k;
        }
    }
    // The last step's colour draws nothing here and is what the caller is left with.
    EXPECT_EQ(form.PenColor(), MakeColor(250, 205, 7));
}

TEST_F(DiamondTest, ConsultsTheRuleOnceForEachStepInOrderAfterItsDiamond)
{
    Draw(400, 300);

    std::vector<std::int16_t> steps;
    std::vector<std::size_t> linesDrawnBefore;
    for (std::int16_t k = 0; k <= 50; k += 2) {
        steps.push_back(k);
        linesDrawnBefore.push_back(static_cast<std::size_t>(k / 2 + 1) * 4);
    }
    EXPECT_EQ(consulted, steps);
    EXPECT_EQ(opsWhenConsulted, linesDrawnBefore);
}

TEST_F(DiamondTest, KeepsThePenWidthAndNeitherPumpsNorErases)
{
    form.SetPenWidth(5);

    Draw(400, 300);

    EXPECT_EQ(form.PenWidth(), 5);
    EXPECT_TRUE(form.IsPixelScale());
    EXPECT_EQ(platform.pumps, 0);
    ASSERT_EQ(platform.OpsOf(DrawOp::Line).size(), platform.ops.size()) << "lines only";
    for (const DrawOp& op : platform.ops) {
        EXPECT_EQ(op.pen.width, 5);
    }
}

} // namespace
