/*
 * Tests the circle display by ticking its timer by hand and reading the recorded drawing. Each
 * tick takes six random values, in the order x, y, radius, red, green, blue, and draws one circle
 * from them and the window's current size. Tests script those values to get exact results, or
 * leave them to the real sequence where only the count matters. The precision tests pin down how
 * the products are rounded.
 */
#include <gtest/gtest.h>

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "display/circles/Form2.h"
#include "tests/support/RecordingPlatform.h"

namespace {

using circles::Form2;

class CirclesTest : public ::testing::Test {
protected:
    CirclesTest()
    {
        // Must be set before ShowForm, because a window copies the size when it is constructed;
        // later changes go to the window itself.
        platform.newWindowWidth = 1024;
        platform.newWindowHeight = 768;
        form = &ShowForm<Form2>();
        // Not owned here: the pointer is good only while the form stays loaded.
        window = platform.Window("zorv5");
    }

    // One tick of the window's timer, delivered as the window system delivers it.
    void Tick() { window->listener.Command(window->design.timers.at(0).onTimer); }

    RecordingPlatform platform;
    Program program{platform};
    Form2* form = nullptr;
    RecordingWindow* window = nullptr;
};

TEST_F(CirclesTest, TheTimerTicksEveryHundredMillisecondsFromTheStart)
{
    ASSERT_EQ(window->design.timers.size(), 1u);
    const TimerDesign& timer = window->design.timers[0];
    EXPECT_EQ(timer.name, "Timer1");
    EXPECT_EQ(timer.intervalMs, 100);
    EXPECT_TRUE(timer.enabled);
    // Before the first tick nothing is drawn.
    EXPECT_TRUE(platform.ops.empty());
    Tick();
    EXPECT_EQ(platform.OpsOf(DrawOp::Circle).size(), 1u);
}

TEST_F(CirclesTest, ATickDrawsOneCircleFromSixRandomValues)
{
    // Scaled by 1024, 768 and 120, the first three values give 512, 192 and 60.
    platform.ScriptRandom({0.5f, 0.25f, 0.5f, 0.5f, 0.002f, 0.999f});
    Tick();
    ASSERT_EQ(platform.ops.size(), 1u);
    const DrawOp& circle = platform.ops[0];
    EXPECT_EQ(circle.kind, DrawOp::Circle);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(circle.a, (PointF{512, 192}));
    EXPECT_EQ(circle.radius, 60);
    // 127.5 rounds to the even 128, 0.51 to 1 and 254.745 to 255.
    EXPECT_EQ(circle.pen, (Pen{MakeColor(128, 1, 255), 1}));
    // Checked together with the empty script: six calls used up exactly the six values, with none
    // left over for a later tick.
    EXPECT_EQ(platform.randomCalls, 6);
    EXPECT_TRUE(platform.scriptedRandom.empty());
}

TEST_F(CirclesTest, ColourComponentsRoundHalfToEvenOnTheExactProduct)
{
    // Values as the generator gives them: n / 2^24.
    const auto fromBits = [](int n) { return static_cast<float>(n) * 0x1p-24f; };
    // The neighbouring pairs sit on either side of a half, one generator step apart, so a slightly
    // different product or rounding shows up as a component that is off by one.
    const struct {
        float random;
        int component;
    } cases[] = {
        {0.5f, 128},               // 127.5
        {fromBits(32896), 0},      // 0.499992
        {fromBits(32897), 1},      // 0.500008
        {fromBits(16744319), 254}, // 254.499992
        {fromBits(16744320), 255}, // 254.500008
        // 126.50000006: a single-precision product would round to 126.5, then to 126.
        {fromBits(8322815), 127},
        {0.0f, 0},
        {fromBits((1 << 24) - 1), 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.random);
        // Circles of earlier cases would otherwise remain in the list and break the count of one
        // below.
        platform.ops.clear();
        // The same value goes to red, green and blue, so a component computed differently from the
        // others fails as well.
        platform.ScriptRandom({0.5f, 0.5f, 0.5f, c.random, c.random, c.random});
        Tick();
        ASSERT_EQ(platform.ops.size(), 1u);
        EXPECT_EQ(platform.ops[0].pen.color, MakeColor(c.component, c.component, c.component));
    }
}

TEST_F(CirclesTest, PositionAndRadiusAreSingleProductsOfTheDrawingArea)
{
    const auto fromBits = [](int n) { return static_cast<float>(n) * 0x1p-24f; };
    const float r1 = fromBits(0xABCDEF);
    const float r2 = fromBits(0x123457);
    const float r3 = fromBits(0xFFFFFF);
    // Odd sides show up any halving in whole numbers: 1023 / 2 would be 511, and twice that only
    // 1022.
    window->width = 1023;
    window->height = 767;
    platform.ScriptRandom({r1, r2, r3, 0, 0, 0});
    Tick();
    const DrawOp& circle = platform.ops.at(0);
    // Doubling is exact: the centre is r times the whole side, rounded to single precision.
    EXPECT_EQ(circle.a.x, static_cast<float>(static_cast<double>(r1) * 1023));
    EXPECT_EQ(circle.a.y, static_cast<float>(static_cast<double>(r2) * 767));
    EXPECT_EQ(circle.radius, static_cast<float>(static_cast<double>(r3) * 120));
    // Even the largest random value, just under 1, must not round up to the full 120.
    EXPECT_LT(circle.radius, 120);
}

TEST_F(CirclesTest, PenWidthAndColourAreLeftAsTheyStart)
{
    // A red value of 1/255 gives component 1, so the first circle is not black and would be
    // noticed if its colour stayed in the form's pen.
    platform.ScriptRandom({0.5f, 0.5f, 0.5f, 1.0f / 255, 0, 0});
    Tick();
    Tick();
    for (const DrawOp& circle : platform.ops) {
        EXPECT_EQ(circle.pen.width, 1);
    }
    EXPECT_EQ(form->PenWidth(), 1);
    EXPECT_EQ(form->PenColor(), MakeColor(0, 0, 0));
    EXPECT_TRUE(form->IsPixelScale());
}

TEST_F(CirclesTest, EachTickTakesSixValuesAndNothingElseTakesAny)
{
    Tick();
    EXPECT_EQ(platform.randomCalls, 6);
    Tick();
    EXPECT_EQ(platform.randomCalls, 12);
    // Input and the About dialog take none.
    window->listener.KeyDown('A', 0);
    window->listener.CharacterTyped('a');
    window->listener.MouseDown(LeftButton, 0, 10, 10);
    window->listener.MouseUp(LeftButton, 0, 10, 10);
    // Shows that the input above did open the dialog, without which the unchanged count would
    // prove little.
    EXPECT_NE(LoadedForm<Form1>(), nullptr);
    EXPECT_EQ(platform.randomCalls, 12);
    // The timer goes on while the dialog is open.
    Tick();
    EXPECT_EQ(platform.randomCalls, 18);
    EXPECT_EQ(platform.OpsOf(DrawOp::Circle).size(), 3u);
}

TEST_F(CirclesTest, TheNextTickUsesANewSizeAndNothingIsErased)
{
    platform.ScriptRandom({0.5f, 0.5f, 0.1f, 0, 0, 0});
    Tick();
    // Only the size changes and no event is sent, so the form has to read it afresh at the tick:
    // 0.5 of 640 x 480 is 320, 240.
    window->width = 640;
    window->height = 480;
    platform.ScriptRandom({0.5f, 0.5f, 0.1f, 0, 0, 0});
    Tick();
    ASSERT_EQ(platform.ops.size(), 2u);
    EXPECT_EQ(platform.ops[0].a, (PointF{512, 384}));
    EXPECT_EQ(platform.ops[1].a, (PointF{320, 240}));
    EXPECT_TRUE(platform.OpsOf(DrawOp::Erase).empty());
}

} // namespace
