/*
 * Checks what a display form gets from the shared shell, using a minimal sample display with its
 * own caption, colour and timer that answers only a released key. The fixture shows the sample;
 * the tests then read its design back from the recorded window, or send KeyUp to open the About
 * dialog and close it in one of two ways.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "display/shell/DisplayForm.h"
#include "tests/support/DisplayWindowDesign.h"
#include "tests/support/RecordingPlatform.h"

namespace {

// A display with a row of its own, answering one input: the shell alone, apart from what
// the three real displays draw.
class SampleDisplay : public DisplayForm {
public:
    // Only declared here: sampleDesign takes the address of Tick, so it must follow the class, and
    // this body must follow sampleDesign.
    const FormDesign& Design() const override;
    void Tick() {}
    void Form_KeyUp(std::int16_t, std::int16_t) override { ShowAbout(); }
};

const FormDesign sampleDesign = FullScreenDesign({
    .caption = "Sample",
    .background = MakeColor(10, 20, 30),
    .timers = {{"Timer7", 250, false, &SampleDisplay::Tick}},
});

const FormDesign& SampleDisplay::Design() const { return sampleDesign; }

class DisplayShellTest : public ::testing::Test {
protected:
    // Members are initialised before the constructor body runs, so ShowForm finds platform and
    // program ready.
    DisplayShellTest() { ShowForm<SampleDisplay>(); }

    RecordingWindow& Main() { return *platform.Window("Sample"); }
    RecordingWindow* About() const { return platform.Window("About"); }

    RecordingPlatform platform;
    Program program{platform};
};

TEST_F(DisplayShellTest, TheDesignCoversTheScreenAndKeepsTheDisplaysOwnRow)
{
    const FormDesign& design = Main().design;
    EXPECT_EQ(design.caption, "Sample");
    EXPECT_EQ(design.background, MakeColor(10, 20, 30));
    ASSERT_EQ(design.timers.size(), 1u);
    EXPECT_EQ(design.timers[0].name, "Timer7");
    EXPECT_EQ(design.timers[0].intervalMs, 250);
    EXPECT_FALSE(design.timers[0].enabled);
    EXPECT_EQ(design.timers[0].onTimer.member, Handler(&SampleDisplay::Tick).member);
    ExpectFullScreenDisplayWindow(design);
}

enum class Closing { ByOK, ByCloseControl };

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from DisplayShellTest.
class ShowAboutTest : public DisplayShellTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(ShowAboutTest, ShowsOneDialogBringsItBackAndClosingItEndsTheProgram)
{
    Main().listener.KeyUp('A', 0);
    ASSERT_NE(About(), nullptr);
    EXPECT_EQ(About()->showCount, 1);
    const Form1* first = LoadedForm<Form1>();
    Main().listener.KeyUp('A', 0);
    EXPECT_EQ(About()->showCount, 2);
    EXPECT_EQ(LoadedForm<Form1>(), first);
    // The main window and one dialog: the second key release reused the first dialog.
    EXPECT_EQ(platform.windowsCreated, 2);
    EXPECT_EQ(platform.endCalls, 0);

    RecordingWindow& about = *About();
    if (GetParam() == Closing::ByOK) {
        EXPECT_THROW(about.listener.Command(about.design.buttons.at(0).onClick), ProgramEnded);
    } else {
        EXPECT_THROW(about.listener.CloseRequested(), ProgramEnded);
    }
    EXPECT_EQ(platform.endCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ShowAboutTest,
                         ::testing::Values(Closing::ByOK, Closing::ByCloseControl),
                         [](const ::testing::TestParamInfo<Closing>& info) {
                             return info.param == Closing::ByOK ? "ByOK" : "ByCloseControl";
                         });

} // namespace
