/*
 * Checks number rounding, the sixteen-colour palette, the random sequence and the form layer
 * without opening a real window. The form tests share a fixture in which a program runs on a
 * recording platform: a test shows a form, then either calls its drawing methods or raises window
 * events through the window's listener. Drawing ends up as recorded operations with pixel
 * positions and a pen, while events come back as handler calls that the test form counts or
 * stores. Windows are looked up by caption, so each test form needs a caption of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "common/window/Color.h"
#include "common/window/Numbers.h"
#include "common/window/Program.h"
#include "tests/support/RecordingPlatform.h"

namespace {

TEST(RoundToInteger, RoundsHalvesToEvenAndClampsTo16Bits)
{
    // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -2.5 mirrors 2.5.
    // Anything off the tie goes to the nearest integer, as 2.5001 does to 3. Values outside the
    // 16-bit range stop at its ends, infinity included, and NaN gives 0.
    const struct {
        double value;
        int expected;
    } cases[] = {
        {2.5, 2},         {3.5, 4},          {-2.5, -2},
        {-3.5, -4},       {0.5, 0},          {1.5, 2},
        {2.4999, 2},      {2.5001, 3},       {-0.4, 0},
        {30.72, 31},      {40000, 32767},    {-40000, -32768},
        {32767.4, 32767}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInteger(c.value), c.expected) << c.value;
    }
}

TEST(Palette, HoldsTheSixteenColours)
{
    // In 1 to 6 the index bits pick the components: 1 sets the third, 2 the second and 4 the
    // first, so 5 = 4 + 1 is {128, 0, 128}. Indexes 9 to 15 repeat the pattern at 255. 7 and 8
    // break it: 7 is the lighter grey at 192 and 8 the darker at 128.
    const struct {
        int index;
        Color color;
    } cases[] = {
        {0, {0, 0, 0}},       {1, {0, 0, 128}},    {2, {0, 128, 0}},    {3, {0, 128, 128}},
        {4, {128, 0, 0}},     {5, {128, 0, 128}},  {6, {128, 128, 0}},  {7, {192, 192, 192}},
        {8, {128, 128, 128}}, {9, {0, 0, 255}},    {10, {0, 255, 0}},   {11, {0, 255, 255}},
        {12, {255, 0, 0}},    {13, {255, 0, 255}}, {14, {255, 255, 0}}, {15, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteColor(c.index), c.color) << c.index;
    }
    // An index just past either end must throw, not wrap or clamp to a neighbouring colour.
    EXPECT_THROW(PaletteColor(16), std::out_of_range);
    EXPECT_THROW(PaletteColor(-1), std::out_of_range);
}

TEST(RandomSequence, GivesExactSinglesBelowOneAndTheSameSequenceEveryTime)
{
    RandomSequence first;
    RandomSequence second;
    std::set<float> distinct;
    for (int i = 0; i < 100000; ++i) {
        const float value = first.Next();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        // 24 bits: the value times 2^24 is a whole number.
        const float scaled = value * 0x1p24f;
        ASSERT_EQ(scaled, std::floor(scaled));
        // Both objects are drawn from in step, so this fails if instances share state or start
        // from different seeds.
        ASSERT_EQ(value, second.Next());
        distinct.insert(value);
    }
    // Some repeats are allowed: 100000 independent draws from 2^24 possible values would give
    // roughly 300 of them. A sequence stuck in a short cycle falls far below the limit.
    EXPECT_GT(distinct.size(), 99000u);
}

TEST(RandomSequence, FillsTheWholeIntervalEvenly)
{
    // Sixteen equal parts of [0, 1), each with its share of the values.
    constexpr int parts = 16;
    constexpr int values = 160000;
    int counts[parts] = {};
    RandomSequence sequence;
    for (int i = 0; i < values; ++i) {
        // Multiplying by 16 is exact in binary floating point, so a value below 1 gives at most
        // index 15 and stays inside the array.
        ++counts[static_cast<int>(sequence.Next() * parts)];
    }
    for (int part = 0; part < parts; ++part) {
        // Each part should hold 160000 / 16 = 10000 values, with 1000 allowed either way.
        EXPECT_NEAR(counts[part], values / parts, values / parts / 10) << "part " << part;
    }
}

// A form with a design and nothing else, for the layer's own behaviour.
class PlainForm : public Form {
public:
    const FormDesign& Design() const override
    {
        // The design is static because a reference to it is returned, and it has to outlive the
        // call.
        static const FormDesign design{.caption = "Plain", .background = Color{0, 0, 0}};
        return design;
    }
    void Form_Load() override { ++loads; }
    void Form_Activate() override
    {
        // Counted before the pump, so an activation that re-enters from inside it would show up in
        // the count.
        ++activations;
        if (pumpInActivate) {
            PumpEvents();
        }
        // Runs after the pump, when the form may already be closed. The result goes through a
        // pointer to the test's own variable because the form's fields may be gone by the time the
        // test looks.
        if (loadedAfterPump != nullptr) {
            *loadedAfterPump = IsLoaded();
            DrawLine(0, 0, 10, 10);
            PlotPoint(5, 5);
        }
    }
    void Form_MouseMove(std::int16_t button, std::int16_t, float x, float y) override
    {
        lastButton = button;
        lastX = x;
        lastY = y;
    }
    void Form_Unload(std::int16_t& cancel) override
    {
        ++unloads;
        // A nonzero value keeps the form open; the default of 0 lets it close.
        cancel = cancelUnload;
    }

    int loads = 0;
    int activations = 0;
    int unloads = 0;
    bool pumpInActivate = false;
    // Set by a test that draws after the pump and outlives the form.
    bool* loadedAfterPump = nullptr;
    std::int16_t cancelUnload = 0;
    // -1 means that no mouse event has arrived, since 0 is a real value for no button held.
    int lastButton = -1;
    float lastX = 0;
    float lastY = 0;
};

// A separate type gives a second form that can be loaded beside PlainForm, because forms are
// shown, found and unloaded by type.
class OtherForm : public PlainForm {
public:
    const FormDesign& Design() const override
    {
        static const FormDesign design{.caption = "Other"};
        return design;
    }
};

class LayerTest : public ::testing::Test {
protected:
    // Must stay declared before the program, which is constructed from it. Members are destroyed
    // in reverse order, so the platform also outlives the program.
    RecordingPlatform platform;
    Program program{platform};
};

TEST_F(LayerTest, DrawsInTwipsUntilThePixelScaleIsSet)
{
    // The size has to be set before ShowForm creates the window.
    platform.newWindowWidth = 800;
    platform.newWindowHeight = 600;
    PlainForm& form = ShowForm<PlainForm>();
    EXPECT_FLOAT_EQ(form.InnerWidth(), 800 * 15);
    EXPECT_FLOAT_EQ(form.InnerHeight(), 600 * 15);
    // Still in twips, 15 to the pixel: (150, 300) is recorded as (10, 20) and (1500, 15) as (100,
    // 1).
    form.DrawLine(150, 300, 1500, 15);
    form.SetPixelScale();
    EXPECT_FLOAT_EQ(form.InnerWidth(), 800);
    // With the pixel scale set, coordinates pass through unchanged and keep their fractions.
    form.DrawLine(0.5f, 1.25f, 10, 20);

    const auto lines = platform.OpsOf(DrawOp::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].a, (PointF{10, 20}));
    EXPECT_EQ(lines[0].b, (PointF{100, 1}));
    EXPECT_EQ(lines[1].a, (PointF{0.5f, 1.25f}));
    EXPECT_EQ(lines[1].b, (PointF{10, 20}));
}

TEST_F(LayerTest, MousePositionsArriveInTheFormsUnit)
{
    PlainForm& form = ShowForm<PlainForm>();
    RecordingWindow& window = *platform.Window("Plain");
    // The listener takes pixels, and the form receives twips: 10 * 15 = 150 and 20.5 * 15 = 307.5.
    // The two button flags combine to 3.
    window.listener.MouseMove(LeftButton | RightButton, 0, 10, 20.5f);
    EXPECT_EQ(form.lastButton, 3);
    EXPECT_FLOAT_EQ(form.lastX, 150);
    EXPECT_FLOAT_EQ(form.lastY, 307.5f);
    form.SetPixelScale();
    window.listener.MouseMove(0, 0, 10, 20.5f);
    EXPECT_EQ(form.lastButton, 0);
    EXPECT_FLOAT_EQ(form.lastX, 10);
    EXPECT_FLOAT_EQ(form.lastY, 20.5f);
}

TEST_F(LayerTest, PenStartsBlackOnePixelAndWidthsBelowOneDrawAsOne)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.SetPixelScale();
    form.DrawLine(0, 0, 1, 1);
    form.SetPenWidth(0);
    form.DrawBox(0, 0, 5, 5);
    form.SetPenWidth(-3);
    form.PlotPoint(2, 2);
    form.SetPenWidth(7);
    form.SetPenColor(PaletteColor(12));
    form.DrawCircle(5, 5, 3, PaletteColor(9));
    form.PlotPoint(1, 1, PaletteColor(10));

    // The recorded operations follow call order: line, box, point, circle, coloured point.
    ASSERT_EQ(platform.ops.size(), 5u);
    EXPECT_EQ(platform.ops[0].pen, (Pen{PaletteColor(0), 1}));
    EXPECT_EQ(platform.ops[1].pen, (Pen{PaletteColor(0), 1}));
    EXPECT_EQ(platform.ops[2].pen, (Pen{PaletteColor(0), 1}));
    // A circle and a coloured point use their own colour and the pen's width, and leave
    // the pen colour as it was.
    EXPECT_EQ(platform.ops[3].pen, (Pen{PaletteColor(9), 7}));
    EXPECT_EQ(platform.ops[3].radius, 3);
    EXPECT_EQ(platform.ops[4].pen, (Pen{PaletteColor(10), 7}));
    EXPECT_EQ(form.PenColor(), PaletteColor(12));
    EXPECT_EQ(form.PenWidth(), 7);
}

TEST_F(LayerTest, EveryOperationDrawsAPenWidthBelowOneAsOne)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.SetPixelScale();
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each entry gets the form
        // as an argument.
        void (*draw)(PlainForm&);
    } operations[] = {
        {"line", [](PlainForm& f) { f.DrawLine(0, 0, 10, 10); }},
        {"line on from the current point", [](PlainForm& f) { f.DrawLineTo(20, 5); }},
        {"box", [](PlainForm& f) { f.DrawBox(0, 0, 5, 5); }},
        {"point", [](PlainForm& f) { f.PlotPoint(2, 2); }},
        {"point in a colour", [](PlainForm& f) { f.PlotPoint(2, 2, PaletteColor(10)); }},
        {"circle", [](PlainForm& f) { f.DrawCircle(50, 50, 20, PaletteColor(9)); }},
    };
    for (const std::int16_t width : {0, -1, -32768}) {
        for (const auto& operation : operations) {
            form.SetPenWidth(width);
            // Cleared before each draw so that index 0 is the operation under test.
            platform.ops.clear();
            operation.draw(form);
            ASSERT_EQ(platform.ops.size(), 1u) << operation.name;
            EXPECT_EQ(platform.ops[0].pen.width, 1) << operation.name << " at width " << width;
        }
    }
}

TEST_F(LayerTest, DrawLineToStartsAtTheCurrentPoint)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.SetPixelScale();
    form.DrawLine(1, 2, 3, 4);
    form.DrawLineTo(5, 6);
    form.DrawLineTo(7, 8);
    const auto lines = platform.OpsOf(DrawOp::Line);
    ASSERT_EQ(lines.size(), 3u);
    // Each line leaves the current point at its end, so the next one starts at (3, 4) and then at
    // (5, 6).
    EXPECT_EQ(lines[1].a, (PointF{3, 4}));
    EXPECT_EQ(lines[1].b, (PointF{5, 6}));
    EXPECT_EQ(lines[2].a, (PointF{5, 6}));
    EXPECT_EQ(form.CurrentPoint(), (PointF{7, 8}));
}

TEST_F(LayerTest, OneInstancePerFormLoadedAgainAfterItCloses)
{
    PlainForm& first = ShowForm<PlainForm>();
    PlainForm& again = ShowForm<PlainForm>();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.loads, 1);
    EXPECT_EQ(platform.windowsCreated, 1);
    EXPECT_EQ(platform.Window("Plain")->showCount, 2); // the second brings it to the front

    ShowForm<OtherForm>();
    EXPECT_EQ(program.LoadedCount(), 2u);

    UnloadForm<PlainForm>();
    EXPECT_EQ(LoadedForm<PlainForm>(), nullptr);
    EXPECT_EQ(platform.Window("Plain"), nullptr);
    EXPECT_EQ(program.LoadedCount(), 1u);

    PlainForm& fresh = ShowForm<PlainForm>();
    // Counts of one load and no unloads show a new object, since the first form's state would
    // carry an unload. The three windows are Plain, Other and Plain again.
    EXPECT_EQ(fresh.loads, 1);
    EXPECT_EQ(fresh.unloads, 0);
    EXPECT_EQ(platform.windowsCreated, 3);
}

TEST_F(LayerTest, AFormThatCancelsItsUnloadStaysOpen)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.cancelUnload = 1;
    // Closing from the window goes through Form_Unload just as UnloadForm does, so the handler can
    // refuse it.
    platform.Window("Plain")->listener.CloseRequested();
    EXPECT_EQ(form.unloads, 1);
    EXPECT_EQ(LoadedForm<PlainForm>(), &form);
    form.cancelUnload = 0;
    UnloadForm<PlainForm>();
    EXPECT_EQ(LoadedForm<PlainForm>(), nullptr);
}

TEST_F(LayerTest, ActivateIsNotRaisedAgainWhileAnEarlierRunWaitsInPumpEvents)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.pumpInActivate = true;
    RecordingWindow& window = *platform.Window("Plain");
    // Each pump raises another activation while Form_Activate is still running. Unless the layer
    // holds that back, the handler would pump and re-enter without end.
    platform.onPump = [&](int) { window.listener.Activated(); };
    window.listener.Activated();
    EXPECT_EQ(form.activations, 1);
    // Once it has returned, a later activation runs it again.
    window.listener.Activated();
    EXPECT_EQ(form.activations, 2);
}

TEST_F(LayerTest, AFormClosedInsideItsOwnHandlerDrawsNothingMoreAndSurvives)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.pumpInActivate = true;
    // Starts as true so that the later check for false proves the handler got past the pump.
    bool loadedAfterPump = true;
    form.loadedAfterPump = &loadedAfterPump;
    // A weak pointer shows when the form is released without keeping it alive.
    const std::weak_ptr<Form> watch = form.shared_from_this();
    platform.onPump = [&](int) { UnloadForm<PlainForm>(); };
    // The form reference must not be used after this call, because the form is released as the
    // handler returns.
    platform.Window("Plain")->listener.Activated();
    // The handler ran on after its form closed: its drawing went nowhere, and the form was
    // released only once the handler had returned.
    EXPECT_FALSE(loadedAfterPump);
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(LoadedForm<PlainForm>(), nullptr);
    EXPECT_TRUE(watch.expired());
}

TEST_F(LayerTest, ClosingAWindowThatEndsTheProgramEndsIt)
{
    class EndingForm : public PlainForm {
    public:
        const FormDesign& Design() const override
        {
            static const FormDesign design{.caption = "Ending", .closeEndsProgram = true};
            return design;
        }
    };
    ShowForm<EndingForm>();
    ShowForm<PlainForm>();
    // Closing a form without closeEndsProgram leaves the program running, even with another form
    // open that has it set.
    platform.Window("Plain")->listener.CloseRequested();
    EXPECT_EQ(platform.endCalls, 0);
    // The end of the program reaches the caller as an exception thrown out of the listener call,
    // after the platform has been told once.
    EXPECT_THROW(platform.Window("Ending")->listener.CloseRequested(), ProgramEnded);
    EXPECT_EQ(platform.endCalls, 1);
}

TEST_F(LayerTest, ErasingAndRepaintingReachTheWindow)
{
    PlainForm& form = ShowForm<PlainForm>();
    form.ClearForm();
    form.Repaint();
    ASSERT_EQ(platform.ops.size(), 2u);
    EXPECT_EQ(platform.ops[0].kind, DrawOp::Erase);
    EXPECT_EQ(platform.ops[1].kind, DrawOp::Repaint);
}

} // namespace
