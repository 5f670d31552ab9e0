/*
 * Runs the main forms of three display programs against a recording platform and checks how each
 * window is designed, which inputs bring up the About dialog and how the program ends. One table
 * row per display feeds two parameterised suites: one checks the window and its closing once per
 * display, the other crosses the displays with the seven inputs. In both, the fixture builds the
 * platform and then the program, ShowMain opens the form, Send plays an input into the window's
 * listener, and the platform's windows and counters give the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "display/circles/Form2.h"
#include "display/points/Form2.h"
#include "display/tunnel/TunnelForm.h"
#include "tests/support/DisplayWindowDesign.h"
#include "tests/support/RecordingPlatform.h"

namespace {

enum class Input { MouseDown, MouseUp, Click, KeyDown, KeyUp, KeyPress, MouseMove };

const Input allInputs[] = {Input::MouseDown, Input::MouseUp,  Input::Click,    Input::KeyDown,
                           Input::KeyUp,     Input::KeyPress, Input::MouseMove};

// These strings end up in generated test names, so they hold letters only; the last return covers
// a value outside the enumerators.
std::string NameOf(Input input)
{
    switch (input) {
    case Input::MouseDown: return "MouseDown";
    case Input::MouseUp: return "MouseUp";
    case Input::Click: return "Click";
    case Input::KeyDown: return "KeyDown";
    case Input::KeyUp: return "KeyUp";
    case Input::KeyPress: return "KeyPress";
    case Input::MouseMove: return "MouseMove";
    }
    return "?";
}

// Sends one input as the window system would, with arguments of every kind: the rule
// ignores them.
void Send(RecordingWindow& window, Input input, int variant)
{
    WindowListener& listener = window.listener;
    // Variant 0 gives the left button, no modifiers and position (0, 0); variant 1 gives the right
    // button, Shift with Ctrl and (37.5, 11).
    const int button = variant % 2 == 0 ? LeftButton : RightButton;
    const int shift = variant % 2 == 0 ? 0 : ShiftKey | CtrlKey;
    const float x = variant * 37.5f;
    const float y = variant * 11.0f;
    switch (input) {
    case Input::MouseDown: listener.MouseDown(button, shift, x, y); break;
    case Input::MouseUp: listener.MouseUp(button, shift, x, y); break;
    case Input::Click: listener.Clicked(); break;
    case Input::KeyDown:
        listener.KeyDown(variant % 2 == 0 ? 'A' : 37, shift);
        break;                                                                     // 37: left arrow
    case Input::KeyUp: listener.KeyUp(variant % 2 == 0 ? 'A' : 112, shift); break; // 112: F1
    case Input::KeyPress: listener.CharacterTyped(variant % 2 == 0 ? 'a' : ' '); break;
    // An even variant moves with no button held, an odd one drags with the right button.
    case Input::MouseMove: listener.MouseMove(variant % 2 == 0 ? 0 : button, shift, x, y); break;
    }
}

struct DisplayCase {
    std::string program;
    // Held as a function because each row shows a different form type, which ShowForm takes as a
    // template argument.
    std::function<void()> showMain;
    // ShowMain finds the window by this text, which can differ from the program name: zorv9's
    // window is titled zorv1.
    std::string caption;
    Color background;
    bool hasTimer;
    std::set<Input> showsAbout;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// DisplayCase; failures then show the program's name.
void PrintTo(const DisplayCase& display, std::ostream* out) { *out << display.program; }

void PrintTo(Input input, std::ostream* out) { *out << NameOf(input); }

// The three displays' main forms: each one's own row and the inputs it answers.
const DisplayCase displays[] = {
    {"zorv5",
     [] { ShowForm<circles::Form2>(); },
     "zorv5",
     {0, 0, 0},
     true,
     {Input::KeyDown, Input::KeyPress, Input::MouseDown, Input::MouseUp}},
    {"zorv9",
     [] { ShowForm<tunnel::TunnelForm>(); },
     "zorv1",
     {255, 255, 255},
     false,
     {Input::KeyPress, Input::KeyUp, Input::MouseDown, Input::MouseUp}},
    {"zorv6",
     [] { ShowForm<points::Form2>(); },
     "Form1",
     {0, 0, 0},
     false,
     {Input::Click, Input::KeyPress}},
};

// The fixture for one display; its program is fresh in every test.
class DisplayFixture {
protected:
    explicit DisplayFixture(const DisplayCase& display) : display_(display) {}

    RecordingWindow& ShowMain()
    {
        display_.showMain();
        RecordingWindow* window = platform.Window(display_.caption);
        // An exception, because the ASSERT macros work only in functions that return void.
        if (window == nullptr) {
            throw std::logic_error("the main window did not open");
        }
        return *window;
    }
    RecordingWindow* About() const { return platform.Window("About"); }

    const DisplayCase& display_;
    // Declared before program, which is built on it and must be destroyed first.
    RecordingPlatform platform;
    Program program{platform};
};

class DisplayFormTest : public DisplayFixture, public ::testing::TestWithParam<DisplayCase> {
protected:
    // GetParam is static, so it can be called here although the TestWithParam base is constructed
    // after DisplayFixture.
    DisplayFormTest() : DisplayFixture(GetParam()) {}
};

std::string DisplayName(const ::testing::TestParamInfo<DisplayCase>& info)
{
    return info.param.program;
}

TEST_P(DisplayFormTest, MainWindowCoversTheScreenWithoutBorderOrTaskbarEntry)
{
    const FormDesign& design = ShowMain().design;
    EXPECT_EQ(design.caption, display_.caption);
    EXPECT_EQ(design.background, display_.background);
    ExpectFullScreenDisplayWindow(design);
    EXPECT_EQ(design.timers.size(), display_.hasTimer ? 1u : 0u);
}

TEST_P(DisplayFormTest, ShowingTheWindowDrawsNothingAndLoadsNoDialog)
{
    ShowMain();
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(About(), nullptr);
    EXPECT_EQ(platform.randomCalls, 0);
}

TEST_P(DisplayFormTest, ClosingTheDialogByOKEndsTheProgram)
{
    RecordingWindow& main = ShowMain();
    // A set iterates in enumerator order, so begin() is MouseDown for zorv5 and zorv9 and Click
    // for zorv6.
    Send(main, *display_.showsAbout.begin(), 0);
    RecordingWindow& about = *About();
    // The end of the program arrives as an exception passing through the listener call, so the
    // test goes on and can count it.
    EXPECT_THROW(about.listener.Command(about.design.buttons.at(0).onClick), ProgramEnded);
    EXPECT_EQ(platform.endCalls, 1);
}

TEST_P(DisplayFormTest, ClosingTheDialogByItsCloseControlEndsTheProgram)
{
    RecordingWindow& main = ShowMain();
    Send(main, *display_.showsAbout.begin(), 0);
    EXPECT_THROW(About()->listener.CloseRequested(), ProgramEnded);
    EXPECT_EQ(platform.endCalls, 1);
}

TEST_P(DisplayFormTest, TheMainWindowClosedByTheWindowSystemEndsTheProgram)
{
    // No dialog is open at this point: closing the main window is enough by itself.
    EXPECT_THROW(ShowMain().listener.CloseRequested(), ProgramEnded);
    EXPECT_EQ(platform.endCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayFormTest, ::testing::ValuesIn(displays), DisplayName);

class InputRuleTest : public DisplayFixture,
                      public ::testing::TestWithParam<std::tuple<DisplayCase, Input>> {
protected:
    InputRuleTest() : DisplayFixture(std::get<0>(GetParam())) {}
    Input input() const { return std::get<1>(GetParam()); }
};

TEST_P(InputRuleTest, ListedInputsShowOneAboutDialogAndOthersNothing)
{
    RecordingWindow& main = ShowMain();
    const bool listed = display_.showsAbout.contains(input());

    Send(main, input(), 0);
    if (listed) {
        ASSERT_NE(About(), nullptr);
        EXPECT_EQ(About()->showCount, 1);
    } else {
        EXPECT_EQ(About(), nullptr);
    }

    // Again, with other arguments: the same dialog comes to the front, no second one opens.
    const Form1* first = LoadedForm<Form1>();
    Send(main, input(), 1);
    if (listed) {
        ASSERT_NE(About(), nullptr);
        EXPECT_EQ(About()->showCount, 2);
        EXPECT_EQ(LoadedForm<Form1>(), first);
    } else {
        EXPECT_EQ(About(), nullptr);
    }
    // The main window counts as one, so a listed input leaves two windows even after being sent
    // twice.
    EXPECT_EQ(platform.windowsCreated, listed ? 2 : 1);
    // Input draws nothing and takes no random values.
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ(platform.randomCalls, 0);
    EXPECT_EQ(platform.endCalls, 0);
}

// Three displays times seven inputs make 21 tests, with names such as zorv5_MouseDown.
INSTANTIATE_TEST_SUITE_P(EveryDisplayAndInput, InputRuleTest,
                         ::testing::Combine(::testing::ValuesIn(displays),
                                            ::testing::ValuesIn(allInputs)),
                         [](const ::testing::TestParamInfo<std::tuple<DisplayCase, Input>>& info) {
                             return std::get<0>(info.param).program + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

} // namespace
