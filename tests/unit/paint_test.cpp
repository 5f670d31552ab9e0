/*
 * Drives the paint form through its recorded window and checks the drawing operations that come
 * out. Menu commands set the colour index or the brush width, a move with a button held draws a
 * mark of seven dots, and Clear and About repaint the window. The pen colour is kept apart from
 * the colour index and takes it over only when a mark is drawn or the window is clicked, so many
 * tests check both values. The fixture shows the form before each test body; the last test builds
 * its own platform to vary the twips per pixel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/window/Program.h"
#include "menu/paint/PaintForm.h"
#include "tests/support/DesignLookup.h"
#include "tests/support/MenuWindowDesign.h"
#include "tests/support/RecordingPlatform.h"

namespace {

const Color BrightWhite{255, 255, 255};

class PaintTest : public ::testing::Test {
protected:
    // Looked up on each call, so after the window is closed this has nothing to refer to.
    RecordingWindow& Window() { return *platform.Window("zorv2"); }

    // As the window system delivers them: menu commands by the design's handler, mouse
    // positions in pixels.
    void Choose(const std::string& name)
    {
        const MenuItem* item = FindMenuItem(form.Design().menu, name);
        // A missing item is a fatal failure, but it returns only from this helper; the calling
        // test carries on with its next line.
        ASSERT_NE(item, nullptr) << name;
        Window().listener.Command(item->onClick);
    }
    void Move(int buttons, float x, float y, int shift = 0)
    {
        Window().listener.MouseMove(buttons, shift, x, y);
    }

    RecordingPlatform platform;
    Program program{platform};
    // Must stay the last member: showing the form needs the program, which in turn needs the
    // platform.
    PaintForm& form = ShowForm<PaintForm>();
};

TEST_F(PaintTest, StartsWithBrightWhiteAndWidthThreeAndLeavesThePenColourAlone)
{
    EXPECT_EQ(form.ColorIndex, 15);
    EXPECT_EQ(form.PenWidth(), 3);
    // The index already says 15, yet the pen is still black: the form does not copy the colour
    // when it opens.
    EXPECT_EQ(form.PenColor(), (Color{0, 0, 0})) << "the layer's initial pen colour";
    EXPECT_TRUE(platform.ops.empty());

    Move(LeftButton, 100, 50);
    const auto dots = platform.OpsOf(DrawOp::Dot);
    ASSERT_EQ(dots.size(), 7u);
    for (const DrawOp& dot : dots) {
        EXPECT_EQ(dot.pen, (Pen{BrightWhite, 3}));
    }
}

TEST_F(PaintTest, AMoveWithoutAButtonDrawsNothingAndChangesNothing)
{
    Choose("Red");
    // Modifier keys alone must not count as a held button.
    for (int shift : {0, ShiftKey | CtrlKey | AltKey}) {
        Move(0, 100, 50, shift);
    }
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(form.PenColor(), (Color{0, 0, 0}));
    EXPECT_EQ(form.ColorIndex, 4);
}

TEST_F(PaintTest, AnyButtonsWithAnyModifiersPaintTheSameMark)
{
    Move(LeftButton, 30, 40);
    // A copy, because ops is cleared before each case below.
    const std::vector<DrawOp> reference = platform.ops;
    ASSERT_EQ(reference.size(), 7u);

    const struct {
        int buttons;
        int shift;
    } cases[] = {
        {RightButton, 0},
        {MiddleButton, 0},
        {LeftButton | RightButton, 0},
        {LeftButton | RightButton | MiddleButton, 0},
        {LeftButton, ShiftKey},
        {RightButton, ShiftKey | CtrlKey | AltKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons " << c.buttons << " shift " << c.shift);
        platform.ops.clear();
        Move(c.buttons, 30, 40, c.shift);
        ASSERT_EQ(platform.ops.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(platform.ops[i].kind, DrawOp::Dot);
            // Position, colour and width must match dot by dot, so the order of the seven dots
            // matters too.
            EXPECT_EQ(platform.ops[i].a, reference[i].a);
            EXPECT_EQ(platform.ops[i].pen, reference[i].pen);
        }
    }
}

TEST_F(PaintTest, EachMarkTakesItsColourFromColorIndexFirst)
{
    Move(LeftButton, 10, 10);
    Choose("LightGreen");
    Move(LeftButton, 20, 20);
    Choose("Magneta");
    // The right button here shows that the colour comes from the index whichever button is held.
    Move(RightButton, 30, 30);

    const auto dots = platform.OpsOf(DrawOp::Dot);
    ASSERT_EQ(dots.size(), 21u);
    const Color expected[] = {BrightWhite, PaletteColor(10), PaletteColor(5)};
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // Each mark adds seven dots, so i / 7 is the number of the mark: dots 0 to 6 are white, 7
        // to 13 have palette colour 10 and 14 to 20 have colour 5.
        EXPECT_EQ(dots[i].pen.color, expected[i / 7]) << "dot " << i;
    }
    EXPECT_EQ(form.PenColor(), PaletteColor(5));
}

TEST_F(PaintTest, ABrushSizeChangesOnlyLaterMarks)
{
    const struct {
        const char* item;
        int width;
    } cases[] = {{"Size1", 3}, {"Size2", 6}, {"Size3", 9}, {"Size4", 12}, {"Size5", 15}};

    // Starting from width 15 makes the first case, Size1, a real change; width 3 is also the
    // form's initial value.
    Choose("Size5");
    Move(LeftButton, 5, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        platform.ops.clear();
        Choose(c.item);
        EXPECT_TRUE(platform.ops.empty()) << "nothing on the screen changes";
        // Size n gives a width of 3 * n, so Size4 gives 12.
        EXPECT_EQ(form.PenWidth(), c.width);
        Move(LeftButton, 50, 60);
        const auto dots = platform.OpsOf(DrawOp::Dot);
        ASSERT_EQ(dots.size(), 7u);
        for (const DrawOp& dot : dots) {
            EXPECT_EQ(dot.pen.width, c.width);
        }
    }
}

TEST_F(PaintTest, EachColourItemSetsOnlyColorIndexAndTheNextMarkHasThatColour)
{
    const MenuItem* fill = FindMenuItem(form.Design().menu, "Fill");
    ASSERT_NE(fill, nullptr);
    ASSERT_EQ(fill->items.size(), 15u);
    // Gives the pen a known colour other than its initial black before the first item is chosen.
    form.SetPenColor(PaletteColor(1));
    for (std::size_t i = 0; i < fill->items.size(); ++i) {
        const MenuItem& item = fill->items[i];
        SCOPED_TRACE(item.caption);
        // The menu starts at palette colour 1, so item 0 sets index 1 and item 14 sets index 15;
        // colour 0 has no item.
        const int index = static_cast<int>(i) + 1;
        const Color penBefore = form.PenColor();
        platform.ops.clear();

        Window().listener.Command(item.onClick);
        EXPECT_EQ(form.ColorIndex, index);
        // From the second item on, the pen still holds the colour of the item before: after item 1
        // sets index 2, it is palette colour 1 until the move below.
        EXPECT_EQ(form.PenColor(), penBefore) << "the pen follows at the next mark";
        EXPECT_EQ(form.PenWidth(), 3);
        EXPECT_TRUE(platform.ops.empty());

        Move(LeftButton, 10, 10);
        ASSERT_EQ(platform.ops.size(), 7u);
        // The seven dots share one colour, so looking at the last is enough here.
        EXPECT_EQ(platform.ops.back().pen.color, PaletteColor(index));
    }
}

TEST_F(PaintTest, AClickWithoutMovementOnlySetsThePenColour)
{
    Choose("Cyan");
    Choose("Size3");
    RecordingWindow& window = Window();
    // A full click as the window system sends it, with press and release at the same place and no
    // MouseMove between them.
    window.listener.MouseDown(LeftButton, 0, 40, 40);
    window.listener.MouseUp(LeftButton, 0, 40, 40);
    window.listener.Clicked();

    EXPECT_TRUE(platform.ops.empty());
    // The click has moved the pen from black to the chosen colour although no dot was drawn.
    EXPECT_EQ(form.PenColor(), PaletteColor(3));
    EXPECT_EQ(form.ColorIndex, 3);
    EXPECT_EQ(form.PenWidth(), 9);
}

TEST_F(PaintTest, KeysAndActivationDoNothing)
{
    RecordingWindow& window = Window();
    window.listener.Activated();
    window.listener.KeyDown('A', ShiftKey);
    window.listener.CharacterTyped('a');
    window.listener.KeyUp('A', ShiftKey);
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(form.PenColor(), (Color{0, 0, 0}));
    EXPECT_EQ(form.ColorIndex, 15);
    EXPECT_EQ(form.PenWidth(), 3);
}

TEST_F(PaintTest, ClearAndAboutEraseTheWholePictureAndKeepColourAndBrush)
{
    for (const char* command : {"Clear", "About"}) {
        SCOPED_TRACE(command);
        Choose("Gray");
        Choose("Size4");
        Window().listener.Clicked();
        Move(LeftButton, 10, 10);
        // Drops the dots of the mark, so that what remains after the command is its own work.
        platform.ops.clear();

        Choose(command);
        // Opening the dialog adds no drawing of its own: About leaves the same single repaint of
        // the paint window as Clear.
        ASSERT_EQ(platform.ops.size(), 1u);
        EXPECT_EQ(platform.ops[0].kind, DrawOp::Repaint);
        EXPECT_EQ(platform.ops[0].window, "zorv2");
        EXPECT_EQ(form.ColorIndex, 8);
        EXPECT_EQ(form.PenWidth(), 12);
        EXPECT_EQ(form.PenColor(), PaletteColor(8));

        // Reset, so that the next command is not judged on values this one left.
        Choose("LightWhite");
        Choose("Size1");
    }
    // Only the second pass of the loop opens the dialog.
    EXPECT_NE(platform.Window("About"), nullptr);
}

TEST_F(PaintTest, AboutOpensOneDialogBringsItBackToTheFrontAndErasesEachTime)
{
    Choose("About");
    ASSERT_NE(platform.Window("About"), nullptr);
    EXPECT_EQ(platform.Window("About")->showCount, 1);
    EXPECT_EQ(platform.windowsCreated, 2);

    Move(LeftButton, 10, 10);
    EXPECT_EQ(platform.OpsOf(DrawOp::Dot).size(), 7u) << "the paint window works meanwhile";
    EXPECT_EQ(platform.ops.back().window, "zorv2");

    Choose("About");
    EXPECT_EQ(platform.windowsCreated, 2) << "no second dialog";
    EXPECT_EQ(platform.Window("About")->showCount, 2);
    // One repaint for each About so far; the mark drawn between them added only dots.
    EXPECT_EQ(platform.OpsOf(DrawOp::Repaint).size(), 2u);
    EXPECT_EQ(platform.ops.back().kind, DrawOp::Repaint);

    // After OK the dialog is gone; About loads a fresh one.
    RecordingWindow& about = *platform.Window("About");
    about.listener.Command(about.design.buttons.at(0).onClick);
    // In this program OK closes just the dialog, and the paint window stays open.
    EXPECT_EQ(platform.Window("About"), nullptr);
    ASSERT_NE(platform.Window("zorv2"), nullptr);
    Choose("About");
    // Counts windows ever created, not open ones: the paint window, the first dialog and the fresh
    // one.
    EXPECT_EQ(platform.windowsCreated, 3);
    EXPECT_EQ(platform.endCalls, 0);
}

TEST_F(PaintTest, ClosingThePaintWindowLeavesTheOpenDialogAndTheProgramRunning)
{
    Choose("About");
    Window().listener.CloseRequested();
    EXPECT_EQ(platform.Window("zorv2"), nullptr);
    // The form is no longer loaded, so the checks ask the platform and the program instead of
    // using the form member.
    EXPECT_EQ(LoadedForm<PaintForm>(), nullptr);
    EXPECT_NE(platform.Window("About"), nullptr);
    // The dialog is the one form left, and it keeps the program running.
    EXPECT_EQ(program.LoadedCount(), 1u);
    EXPECT_EQ(platform.endCalls, 0);
}

TEST_F(PaintTest, DesignIsABlackMaximizedOrdinaryWindow)
{
    const FormDesign& design = form.Design();
    EXPECT_EQ(design.caption, "zorv2");
    EXPECT_EQ(design.background, (Color{0, 0, 0}));
    ExpectOrdinaryMaximizedMenuWindow(design);
    EXPECT_FALSE(form.IsPixelScale()) << "the paint window draws in twips";
}

TEST_F(PaintTest, MenuBarHasClearBrushColorAndAboutInThatOrder)
{
    const auto& menu = form.Design().menu;
    const struct {
        const char* name;
        const char* caption;
        // True for an entry that runs a handler itself, false for one that only opens a submenu.
        bool command;
        std::size_t items;
    } bar[] = {
        {"Clear", "C&lear", true, 0},
        {"Brush", "&Brush", false, 5},
        {"Fill", "&Color", false, 15},
        {"About", "&About", true, 0},
    };
    ASSERT_EQ(menu.size(), std::size(bar));
    for (std::size_t i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(bar[i].name);
        EXPECT_EQ(menu[i].name, bar[i].name);
        EXPECT_EQ(menu[i].caption, bar[i].caption);
        // A handler converts to true when it is set, so Brush and Fill must have none.
        EXPECT_EQ(static_cast<bool>(menu[i].onClick), bar[i].command);
        EXPECT_EQ(menu[i].items.size(), bar[i].items);
    }

    const auto& brush = menu[1].items;
    for (std::size_t i = 0; i < brush.size(); ++i) {
        // Menu positions start at 0 and the names at 1, so item 0 is Size1 with the caption "Size
        // &1".
        const std::string digit = std::to_string(i + 1);
        EXPECT_EQ(brush[i].name, "Size" + digit);
        EXPECT_EQ(brush[i].caption, "Size &" + digit);
        EXPECT_TRUE(brush[i].items.empty());
    }

    // The Color entry is the shared table itself.
    const MenuItem& shared = ColorMenuForm::ColorMenu();
    for (std::size_t i = 0; i < menu[2].items.size(); ++i) {
        EXPECT_EQ(menu[2].items[i].name, shared.items[i].name);
        EXPECT_EQ(menu[2].items[i].caption, shared.items[i].caption);
        // The same handler as well as the same text, so choosing a colour here runs the code of
        // the shared table.
        EXPECT_EQ(menu[2].items[i].onClick.member, shared.items[i].onClick.member);
    }
}

// One mark is seven dots one twip apart, in this order; a pixel spans many twips, so the
// mark shows as a single dot.
TEST(PaintMark, IsSevenDotsAtOneTwipOffsetsConvertedToPixels)
{
    const struct {
        int dx;
        int dy;
    } offsets[] = {{0, 0}, {-1, -1}, {1, 1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};

    for (double twipsPerPixel : {15.0, 12.0}) {
        SCOPED_TRACE(::testing::Message() << twipsPerPixel << " twips per pixel");
        RecordingPlatform platform;
        // Set before the form is shown; PaintTest would have shown its form before the test body
        // could change it.
        platform.twipsPerPixel = twipsPerPixel;
        Program program{platform};
        ShowForm<PaintForm>();

        platform.Window("zorv2")->listener.MouseMove(LeftButton, 0, 200, 120.5f);
        const auto dots = platform.OpsOf(DrawOp::Dot);
        ASSERT_EQ(platform.ops.size(), 7u);
        ASSERT_EQ(dots.size(), 7u);
        // At 15 twips per pixel, 200 pixels are 3000 twips, so the dot with dx = -1 lies at 2999 /
        // 15, about 199.93 pixels.
        const double x = 200 * twipsPerPixel;
        const double y = 120.5 * twipsPerPixel;
        for (std::size_t i = 0; i < dots.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "plot " << i + 1);
            EXPECT_EQ(dots[i].window, "zorv2");
            // The sum is done in double and narrowed once at the end; the comparison allows for
            // the last bits of float rounding.
            EXPECT_FLOAT_EQ(dots[i].a.x, static_cast<float>((x + offsets[i].dx) / twipsPerPixel));
            EXPECT_FLOAT_EQ(dots[i].a.y, static_cast<float>((y + offsets[i].dy) / twipsPerPixel));
        }
    }
}

} // namespace
