/*
 * Tests the About dialog: its fixed design, the two ways of closing it, and showing it twice. The
 * fixture joins a recording platform to a program, and ShowForm then opens the dialog on them.
 * Closing is driven through the window's listener, as real events would be, and its effect is read
 * from the platform's counters and window list. The flag given to ShowForm decides whether closing
 * also ends the program.
 */
#include <gtest/gtest.h>

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "tests/support/RecordingPlatform.h"

namespace {

class AboutTest : public ::testing::Test {
protected:
    // For the cases where the choice plays no part; those about closing state theirs.
    Form1& ShowAbout() { return ShowForm<Form1>(false); }

    // Declared before the program so that it is destroyed after it: a window's destructor still
    // writes to the platform's list.
    RecordingPlatform platform;
    Program program{platform};
};

TEST_F(AboutTest, IsAFixedCentredDialogWithoutTaskbarEntry)
{
    const FormDesign& design = ShowAbout().Design();
    EXPECT_EQ(design.caption, "About");
    EXPECT_EQ(design.border, Border::FixedDialog);
    EXPECT_FALSE(design.minButton);
    EXPECT_FALSE(design.maxButton);
    EXPECT_FALSE(design.showInTaskbar);
    EXPECT_FALSE(design.maximized);
    EXPECT_EQ(design.startPosition, StartPosition::CenterScreen);
    EXPECT_EQ(design.clientWidth, 4680);
    EXPECT_EQ(design.clientHeight, 2160);
    EXPECT_FALSE(design.background.has_value());
    // An assertion rather than an expectation, because the lines below index into the list and
    // must not run if it is empty.
    ASSERT_EQ(design.buttons.size(), 1u);
    EXPECT_EQ(design.buttons[0].caption, "&OK");
    EXPECT_EQ(design.buttons[0].left, 1920);
    EXPECT_EQ(design.buttons[0].top, 1440);
    EXPECT_EQ(design.buttons[0].width, 855);
    EXPECT_EQ(design.buttons[0].height, 375);
    ASSERT_EQ(design.labels.size(), 3u);
    EXPECT_EQ(design.labels[1].name, "Label2");
    EXPECT_EQ(design.labels[1].top, 600);
    EXPECT_EQ(design.labels[2].name, "Label3");
    EXPECT_EQ(design.labels[2].left, 1320);
    // The credit line stays in the band above the home-page address.
    EXPECT_LE(design.labels[0].top + design.labels[0].height, design.labels[1].top);
}

enum class Closing { ByOK, ByCloseControl };

struct CloseCase {
    bool endsProgram;
    Closing closing;
};

// Crosses the flag with the way of closing, so that OK and the close control are held to the same
// result in both settings.
class AboutClosing : public AboutTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    void Close()
    {
        // Needs an open dialog, since Window returns nullptr otherwise. The reference dies with
        // the dialog, so nothing may use it after the listener call.
        RecordingWindow& window = *platform.Window("About");
        if (GetParam().closing == Closing::ByOK) {
            window.listener.Command(window.design.buttons.at(0).onClick);
        } else {
            window.listener.CloseRequested();
        }
    }
};

TEST_P(AboutClosing, ClosesTheDialogAndEndsTheProgramOnlyWhenChosen)
{
    ShowForm<Form1>(GetParam().endsProgram);
    if (GetParam().endsProgram) {
        // EndProgram reports itself by throwing, so the exception has to pass out of the listener
        // call to be seen here.
        EXPECT_THROW(Close(), ProgramEnded);
        EXPECT_EQ(platform.endCalls, 1);
        return;
    }
    Close();
    // Without the flag the dialog must be gone from both sides: the program no longer has the form
    // loaded, and the platform no longer lists its window.
    EXPECT_EQ(platform.endCalls, 0);
    EXPECT_EQ(LoadedForm<Form1>(), nullptr);
    EXPECT_EQ(platform.Window("About"), nullptr);
    // A later ShowForm loads a fresh dialog.
    ShowForm<Form1>(false);
    // One window from the first showing and one from the second; a dialog merely hidden and shown
    // again would leave this at 1.
    EXPECT_EQ(platform.windowsCreated, 2);
    ASSERT_NE(platform.Window("About"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothChoices, AboutClosing,
                         ::testing::Values(CloseCase{false, Closing::ByOK},
                                           CloseCase{false, Closing::ByCloseControl},
                                           CloseCase{true, Closing::ByOK},
                                           CloseCase{true, Closing::ByCloseControl}));

TEST_F(AboutTest, ShowingItAgainWhileOpenBringsTheSameDialogToTheFront)
{
    Form1& first = ShowAbout();
    Form1& second = ShowAbout();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(platform.windowsCreated, 1);
    // Both calls reach Show on the one window, so the count is 2 although only one window was
    // created.
    EXPECT_EQ(platform.Window("About")->showCount, 2);
}

} // namespace
