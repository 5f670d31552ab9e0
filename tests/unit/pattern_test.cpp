/*
 * Drives the pattern form through a recording platform and checks which figures, pens and repaints
 * come out. The fixture opens the form in a 1024 by 700 window; tests send menu commands through
 * the window's listener and then read the recorded operations and the form's pen state. Circle
 * draws without letting events through, while Crystal pumps once before its 104 lines and once
 * after them. Several tests therefore set onPump before choosing Crystal, to act at pump 0 or pump
 * 1 while the command is still running. Pen width, pen colour and pixel scale persist from one
 * command to the next, so the order of Choose calls matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "menu/pattern/PatternForm.h"
#include "tests/support/DesignLookup.h"
#include "tests/support/MenuWindowDesign.h"
#include "tests/support/RecordingPlatform.h"

namespace {

const Color Black{0, 0, 0};
const Color BrightWhite{255, 255, 255};
const Color Red{128, 0, 0};
const Color LightGreen{0, 255, 0};

class PatternTest : public ::testing::Test {
protected:
    PatternTest()
    {
        // The size is set before the form is shown, so the window is created with it. Expected
        // numbers such as 117 circles and pen width 3 rest on this 1024 by 700 default.
        platform.newWindowWidth = 1024;
        platform.newWindowHeight = 700;
        form = &ShowForm<PatternForm>();
    }

    // Dereferences the lookup without a check, so it may be called just while the window is open:
    // once the form is unloaded, platform.Window("zorv1") gives null.
    RecordingWindow& Window() { return *platform.Window("zorv1"); }

    // Changes the recorded size fields and calls nothing on the listener, so the form learns of a
    // new size when it next reads it.
    void Resize(int width, int height)
    {
        Window().width = width;
        Window().height = height;
    }

    // As the menu delivers it: the handler named in the design, through the window.
    void Choose(const std::string& name)
    {
        const MenuItem* item = FindMenuItem(form->Design().menu, name);
        // A fatal assertion leaves Choose but not the test that called it; its job here is to keep
        // a misspelt name from dereferencing null below.
        ASSERT_NE(item, nullptr) << name;
        Window().listener.Command(item->onClick);
    }

    // Returns a copy of what has been recorded so far. Later commands do not change it, so a test
    // that draws again has to ask again.
    std::vector<DrawOp> Lines() const { return platform.OpsOf(DrawOp::Line); }
    std::vector<DrawOp> Circles() const { return platform.OpsOf(DrawOp::Circle); }

    // The program is built on the platform, so the platform comes first; members are destroyed in
    // reverse order, which lets it outlive the program.
    RecordingPlatform platform;
    Program program{platform};
    PatternForm* form = nullptr;
};

// The corners of the outermost diamond, the last four lines of a series.
void ExpectOutermostDiamond(const std::vector<DrawOp>& lines, PointF centre)
{
    // Twenty-six diamonds of four lines each make 104. The size is a fatal check because the
    // indexes below reach 103.
    ASSERT_EQ(lines.size(), 104u);
    const PointF left{0, centre.y};
    const PointF top{centre.x, 0};
    const PointF right{2 * centre.x, centre.y};
    const PointF bottom{centre.x, 2 * centre.y};
    // The four lines run left, top, right, bottom and back to left. For the centre {512, 350} the
    // corners are {0, 350}, {512, 0}, {1024, 350} and {512, 700}.
    EXPECT_EQ(lines[100].a, left);
    EXPECT_EQ(lines[100].b, top);
    EXPECT_EQ(lines[101].b, right);
    EXPECT_EQ(lines[102].b, bottom);
    EXPECT_EQ(lines[103].b, left);
    // The innermost one has collapsed to the centre.
    EXPECT_EQ(lines[0].a, centre);
    EXPECT_EQ(lines[0].b, centre);
}

TEST_F(PatternTest, IsAMaximizedBlackSizableWindow)
{
    const FormDesign& design = form->Design();
    EXPECT_EQ(design.caption, "zorv1");
    EXPECT_EQ(design.background, Black);
    ExpectOrdinaryMaximizedMenuWindow(design);
}

TEST_F(PatternTest, MenuBarHoldsImageColorAndAboutInThatOrder)
{
    const std::vector<MenuItem>& bar = form->Design().menu;
    ASSERT_EQ(bar.size(), 3u);

    EXPECT_EQ(bar[0].name, "Image");
    EXPECT_EQ(bar[0].caption, "&Image");
    EXPECT_FALSE(bar[0].onClick);
    const std::pair<const char*, const char*> imageItems[] = {
        {"Clear", "&Clear"}, {"Circle", "Circ&le"}, {"Crystal", "Cr&ystal"}};
    // Fatal, because the loop indexes both lists by the expected count and a shorter menu would be
    // read past its end.
    ASSERT_EQ(bar[0].items.size(), std::size(imageItems));
    for (std::size_t i = 0; i < std::size(imageItems); ++i) {
        EXPECT_EQ(bar[0].items[i].name, imageItems[i].first);
        EXPECT_EQ(bar[0].items[i].caption, imageItems[i].second);
        EXPECT_TRUE(bar[0].items[i].onClick) << imageItems[i].first;
        EXPECT_TRUE(bar[0].items[i].items.empty());
    }

    // The Color menu is the shared one, unchanged.
    const MenuItem& shared = ColorMenuForm::ColorMenu();
    EXPECT_EQ(bar[1].name, "Fill");
    EXPECT_EQ(bar[1].caption, "&Color");
    ASSERT_EQ(bar[1].items.size(), shared.items.size());
    for (std::size_t i = 0; i < shared.items.size(); ++i) {
        EXPECT_EQ(bar[1].items[i].name, shared.items[i].name);
        EXPECT_EQ(bar[1].items[i].caption, shared.items[i].caption);
        // Compares the handlers themselves: two items with equal captions could still run
        // different commands.
        EXPECT_EQ(bar[1].items[i].onClick.member, shared.items[i].onClick.member);
    }

    EXPECT_EQ(bar[2].name, "About");
    EXPECT_EQ(bar[2].caption, "&About");
    EXPECT_TRUE(bar[2].onClick) << "a command on the bar";
    EXPECT_TRUE(bar[2].items.empty());
}

TEST_F(PatternTest, LoadsWithBrightWhiteAndTheLayersInitialPen)
{
    EXPECT_EQ(form->ColorIndex, 15);
    EXPECT_EQ(form->PenWidth(), 1);
    EXPECT_EQ(form->PenColor(), Black);
    EXPECT_FALSE(form->IsPixelScale()) << "twips until a figure command";
    // Loading must neither draw nor pump; later tests count operations from zero and rely on this.
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(platform.pumps, 0);
}

// A window size with the number of circles and the centre expected for it. The count includes the
// circle of radius 0, so even a 5 by 400 window gives one.
struct CircleCase {
    int width;
    int height;
    std::size_t count;
    PointF centre;
};

// GoogleTest uses this to print the parameter, so a failing case shows its size instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const CircleCase& c)
{
    return out << c.width << " x " << c.height;
}

class PatternCircles : public PatternTest, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(PatternCircles, DrawsRadiiInStepsOfThreeUpToHalfTheSmallerSide)
{
    const CircleCase& c = GetParam();
    Resize(c.width, c.height);

    Choose("Circle");

    const std::vector<DrawOp> circles = Circles();
    // Comparing the total with the circles alone proves that no line, erase or repaint was
    // recorded beside them.
    EXPECT_EQ(platform.ops.size(), circles.size()) << "circles only, nothing erased";
    ASSERT_EQ(circles.size(), c.count);
    for (std::size_t i = 0; i < circles.size(); ++i) {
        // The radius is three times the index: 117 circles end at 3 * 116 = 348, the last multiple
        // of 3 within 350. The limit itself is included, as 6 by 6 shows with radii 0 and 3.
        EXPECT_EQ(circles[i].radius, 3.0f * static_cast<float>(i));
        EXPECT_EQ(circles[i].a, c.centre);
        EXPECT_EQ(circles[i].pen, (Pen{BrightWhite, 1}));
    }
    EXPECT_EQ(platform.pumps, 0) << "circles let no events through";
    EXPECT_EQ(form->PenWidth(), 1);
    EXPECT_EQ(form->PenColor(), Black);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PatternCircles,
    ::testing::Values(CircleCase{1024, 700, 117, {512, 350}}, // radii 0 to 348
                      CircleCase{700, 1024, 117, {350, 512}},
                      CircleCase{1024, 705, 118, {512, 352.5f}}, // limit 352.5: up to 351
                      CircleCase{5, 400, 1, {2.5f, 200}}, CircleCase{400, 5, 1, {200, 2.5f}},
                      CircleCase{6, 6, 2, {3, 3}}));

TEST_F(PatternTest, CirclesUseTheChosenColourAndThePenWidthTheLastCrystalLeft)
{
    Choose("LightGreen");
    Choose("Circle");
    ASSERT_FALSE(Circles().empty());
    EXPECT_EQ(Circles().back().pen, (Pen{LightGreen, 1}));

    Choose("Crystal");
    // Drops the first circles and the crystal's lines, so that the count and the pens below belong
    // to the second Circle alone.
    platform.ops.clear();
    Choose("Circle");

    ASSERT_EQ(Circles().size(), 117u);
    for (const DrawOp& circle : Circles()) {
        // The width 3 comes from the crystal, 700 / 250 = 2.8 rounded; Circle itself sets a colour
        // but no width.
        EXPECT_EQ(circle.pen, (Pen{LightGreen, 3}));
    }
    EXPECT_EQ(form->PenWidth(), 3);
}

struct WidthCase {
    int width;
    int height;
    int penWidth;
};

std::ostream& operator<<(std::ostream& out, const WidthCase& c)
{
    return out << c.width << " x " << c.height;
}

class CrystalWidths : public PatternTest, public ::testing::WithParamInterface<WidthCase> {};

// The quotient is rounded to the nearest whole number and exact halves go to the even one: 625 /
// 250 = 2.5 gives 2, 875 / 250 = 3.5 gives 4, and 626 / 250 = 2.504 gives 3.
TEST_P(CrystalWidths, PenWidthIsTheSmallerSideOverTwoHundredFiftyRoundedHalfToEven)
{
    const WidthCase& c = GetParam();
    Resize(c.width, c.height);

    Choose("Crystal");

    const std::vector<DrawOp> lines = Lines();
    ASSERT_EQ(lines.size(), 104u);
    for (const DrawOp& line : lines) {
        ASSERT_EQ(line.pen.width, c.penWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sides, CrystalWidths,
    ::testing::Values(WidthCase{1024, 700, 3}, WidthCase{800, 600, 2},
                      WidthCase{1000, 625, 2}, // 2.5 rounds to 2
                      WidthCase{1000, 626, 3}, WidthCase{1000, 875, 4},
                      WidthCase{500, 375, 2},  // 1.5 rounds to 2
                      WidthCase{625, 1000, 2}, // on a tall window the width is the side
                      WidthCase{626, 1000, 3}, WidthCase{126, 300, 1},
                      // 0.5 and below round to 0, which draws as 1.
                      WidthCase{125, 125, 1}, WidthCase{300, 125, 1}, WidthCase{40, 20, 1}));

TEST_F(PatternTest, CrystalLetsEventsThroughAtWidthEightAndAgainAfterTheSeries)
{
    // What had been drawn, and with which width set, at the moment of a pump. It has to be
    // captured inside the callback because the form's width changes again before Crystal returns.
    struct AtPump {
        std::size_t opsSoFar;
        int penWidth;
    };
    std::vector<AtPump> seen;
    platform.onPump = [&](int) { seen.push_back({platform.ops.size(), form->PenWidth()}); };

    Choose("Crystal");

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].opsSoFar, 0u);
    // At the first pump the width is a temporary 8 and nothing has been drawn; the width taken
    // from the window size is set after that pump.
    EXPECT_EQ(seen[0].penWidth, 8);
    EXPECT_EQ(seen[1].opsSoFar, 104u);
    EXPECT_EQ(seen[1].penWidth, 3);
    EXPECT_TRUE(form->IsPixelScale());
    ExpectOutermostDiamond(Lines(), {512, 350});
}

TEST_F(PatternTest, CentreDiamondKeepsTheColourThePreviousCrystalLeft)
{
    Choose("Crystal");
    std::vector<DrawOp> lines = Lines();
    ASSERT_EQ(lines.size(), 104u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first four lines are the innermost diamond, drawn before the pen takes the chosen
        // colour. On a fresh form that leaves them in the initial black.
        EXPECT_EQ(lines[i].pen.color, i < 4 ? Black : BrightWhite) << "line " << i;
    }
    EXPECT_EQ(form->PenColor(), BrightWhite);

    Choose("Red");
    EXPECT_EQ(form->PenColor(), BrightWhite) << "choosing a colour leaves the pen alone";
    platform.ops.clear();
    Choose("Crystal");

    // The earlier list still holds the first crystal, so it is replaced with the lines recorded
    // since the clear.
    lines = Lines();
    ASSERT_EQ(lines.size(), 104u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].pen.color, i < 4 ? BrightWhite : Red) << "line " << i;
    }
    EXPECT_EQ(form->PenColor(), Red);
}

TEST_F(PatternTest, CircleWaitingAtTheFirstPumpIsDrawnEightPixelsWide)
{
    platform.onPump = [&](int index) {
        // Crystal pumps a second time with index 1; without this test another 117 circles would
        // follow the lines and the total would be wrong.
        if (index == 0) {
            Choose("Circle");
        }
    };

    Choose("Crystal");

    // The nested Circle runs to its end inside the pump, so its 117 circles come first and the 104
    // lines follow. The circles take the temporary width 8, the lines the computed 3.
    ASSERT_EQ(platform.ops.size(), 117u + 104u);
    for (std::size_t i = 0; i < platform.ops.size(); ++i) {
        const DrawOp& op = platform.ops[i];
        if (i < 117) {
            ASSERT_EQ(op.kind, DrawOp::Circle) << i;
            EXPECT_EQ(op.pen, (Pen{BrightWhite, 8})) << i;
        } else {
            ASSERT_EQ(op.kind, DrawOp::Line) << i;
            EXPECT_EQ(op.pen.width, 3) << i;
        }
    }
}

TEST_F(PatternTest, ColourChosenAtTheFirstPumpColoursTheSeries)
{
    platform.onPump = [&](int index) {
        if (index == 0) {
            Choose("Red");
        }
    };

    Choose("Crystal");

    const std::vector<DrawOp> lines = Lines();
    ASSERT_EQ(lines.size(), 104u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The colour index is read after the pump, so Red reaches this very series; the first
        // diamond still has the pen colour from before.
        EXPECT_EQ(lines[i].pen.color, i < 4 ? Black : Red) << "line " << i;
    }
}

struct ResizeCase {
    int width, height;       // when the command starts
    int newWidth, newHeight; // changed while events go through
    int penWidth;
};

std::ostream& operator<<(std::ostream& out, const ResizeCase& c)
{
    return out << c.width << " x " << c.height << " to " << c.newWidth << " x " << c.newHeight;
}

class CrystalResized : public PatternTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(CrystalResized, SizeChangeAtTheFirstPumpAltersTheWidthButNotTheCentre)
{
    const ResizeCase& c = GetParam();
    Resize(c.width, c.height);
    platform.onPump = [&](int index) {
        if (index == 0) {
            Resize(c.newWidth, c.newHeight);
        }
    };

    Choose("Crystal");

    EXPECT_EQ(form->PenWidth(), c.penWidth);
    // The centre is halved from the size at the start, before the pump. After 1024 by 700 grows to
    // 1024 by 1000 it stays {512, 350}, while the width becomes 1000 / 250 = 4.
    ExpectOutermostDiamond(Lines(), {c.width / 2.0f, c.height / 2.0f});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CrystalResized,
    ::testing::Values(ResizeCase{1024, 700, 1024, 1000, 4}, // S 1000
                      ResizeCase{1024, 700, 1024, 500, 2},  // S 500
                      // Which side counts follows the centre taken before: the old window
                      // was tall, so the new width 1300 counts although it is now wide.
                      ResizeCase{700, 1024, 1300, 1024, 5}));

class ErasedAtTheLastPump : public PatternTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(ErasedAtTheLastPump, ErasesTheSeriesJustDrawn)
{
    platform.onPump = [&](int index) {
        // Index 1 is the pump after the series, when the 104 lines are already recorded; the
        // repaint must then be operation 105 and the last one.
        if (index == 1) {
            Choose(GetParam());
        }
    };

    Choose("Crystal");

    ASSERT_EQ(platform.ops.size(), 105u);
    EXPECT_EQ(platform.OpsOf(DrawOp::Line).size(), 104u);
    EXPECT_EQ(platform.ops.back().kind, DrawOp::Repaint);
}

INSTANTIATE_TEST_SUITE_P(Commands, ErasedAtTheLastPump, ::testing::Values("Clear", "About"));

TEST_F(PatternTest, WindowClosedAtTheFirstPumpDrawsNothingMoreAndIsReleased)
{
    platform.onPump = [&](int index) {
        if (index == 0) {
            UnloadForm<PatternForm>();
        }
    };
    // A weak pointer watches the form without keeping it alive. The raw form pointer dangles once
    // the command has returned, so nothing below may use it.
    const std::weak_ptr<Form> watched = form->weak_from_this();

    EXPECT_NO_THROW(Choose("Crystal"));

    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(LoadedForm<PatternForm>(), nullptr);
    EXPECT_EQ(platform.Window("zorv1"), nullptr);
    EXPECT_TRUE(watched.expired()) << "released once its handler returned";
}

class ErasingCommands : public PatternTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ErasingCommands, RepaintTheWindowAndKeepColourPenAndUnit)
{
    // Leaves every piece of state different from a fresh form: width 3, a bright white pen, pixel
    // scale and colour index 4. A command that reset one of them would be noticed.
    Choose("Crystal");
    Choose("Red");
    platform.ops.clear();

    Choose(GetParam());

    ASSERT_EQ(platform.ops.size(), 1u);
    EXPECT_EQ(platform.ops[0].kind, DrawOp::Repaint);
    EXPECT_EQ(platform.ops[0].window, "zorv1");
    EXPECT_EQ(form->ColorIndex, 4);
    EXPECT_EQ(form->PenWidth(), 3);
    // Still bright white although Red was chosen: a colour item changes the index, and the pen
    // follows at the next drawing.
    EXPECT_EQ(form->PenColor(), BrightWhite);
    EXPECT_TRUE(form->IsPixelScale());
}

INSTANTIATE_TEST_SUITE_P(Commands, ErasingCommands, ::testing::Values("Clear", "About"));

TEST_F(PatternTest, AboutShowsOneDialogAndBringsItBackToTheFront)
{
    Choose("About");
    ASSERT_NE(platform.Window("About"), nullptr);
    EXPECT_NE(LoadedForm<Form1>(), nullptr);

    Choose("About");

    // The second About finds the dialog still loaded and shows it again, so the window count stays
    // at 2 while showCount rises to 2. Both commands repaint the main window.
    EXPECT_EQ(platform.windowsCreated, 2) << "the main window and one dialog";
    EXPECT_EQ(platform.Window("About")->showCount, 2);
    EXPECT_EQ(platform.OpsOf(DrawOp::Repaint).size(), 2u);

    // Closing it leaves zorv1 running and its menu working.
    platform.Window("About")->listener.CloseRequested();
    EXPECT_EQ(platform.endCalls, 0);
    EXPECT_EQ(LoadedForm<Form1>(), nullptr);
    Choose("About");
    EXPECT_EQ(platform.windowsCreated, 3) << "a fresh dialog";
}

TEST_F(PatternTest, ColourItemsOnlyStoreTheirIndex)
{
    Choose("Crystal");
    const std::size_t opsBefore = platform.ops.size();
    const std::vector<MenuItem>& items = ColorMenuForm::ColorMenu().items;

    for (std::size_t i = 0; i < items.size(); ++i) {
        Choose(items[i].name);
        // The stored index is the item's place in the menu plus one, so reordering the shared menu
        // would change the colours chosen.
        EXPECT_EQ(form->ColorIndex, static_cast<int>(i) + 1) << items[i].name;
    }

    EXPECT_EQ(platform.ops.size(), opsBefore) << "nothing drawn, nothing erased";
    EXPECT_EQ(form->PenColor(), BrightWhite);
    EXPECT_EQ(form->PenWidth(), 3);
}

} // namespace
