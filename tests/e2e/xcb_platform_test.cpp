// The new X layer behind the programs' interface, as a program runs on it: the tests' drawing
// form (tests/e2e/drawing) built on it, its start read on the wire by a relay, its end by the
// window manager's close.

#include "tests/e2e/support/E2e.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/XRelay.h"
#include "platform/xcb/Loop.h"
#include "platform/xcb/XcbPlatform.h"

namespace {

using namespace e2e;

constexpr Rgb kBackground{0, 0, 0};
constexpr Rgb kPen{255, 255, 0};

bool AllBackground(const Image& image)
{
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.At(x, y) != kBackground) {
                return false;
            }
        }
    }
    return true;
}

class XcbPlatformRun : public E2eTest {};

// A program's start on a remote display pays a round trip for each reply it waits for: the
// connection's (its atoms and extensions, the root's properties, the window manager's check)
// and nothing more, up to its first picture and the first figure a click draws.
TEST_F(XcbPlatformRun, WaitsAtMostThreeTimesUntilItsFirstFigureIsShown)
{
    XRelay relay(Desktop().Name(), {});
    ChildProcess app(E2E_DRAWING_FORM_XCB_PATH, {.args = {"dot"}, .display = relay.Name()});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("Drawing");
    const Rect area = windows.Geometry(main);
    ScreenReader screen = Desktop().Screen();
    screen.WaitUntil(area, AllBackground, "the window shown, all background");
    Desktop().Input().ClickAt(main, {300, 220});
    screen.WaitUntil(
        area, [](const Image& image) { return image.At(100, 100) == kPen; }, "the click's dot");

    // Each wait sends its next batch once an answer is in: counted so, a wait for any of a
    // batch's answers is seen, not only one for the batch's last request.
    std::ostringstream replied;
    for (const XRelay::Request& request : relay.Requests()) {
        if (request.connection == 0 && request.replied) {
            replied << " " << relay.NameOf(request) << " (#" << request.sequence << ")";
        }
    }
    EXPECT_LE(relay.RequestsAfterAnswers(0), 3) << "requests answered:" << replied.str();
}

// The window manager's close reaches the form, which closes its window; with no window open
// the event loop returns and the program ends as it should.
TEST_F(XcbPlatformRun, EndsOnceItsOnlyWindowIsClosed)
{
    ChildProcess& app = Launch(E2E_DRAWING_FORM_XCB_PATH, {"line"});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("Drawing");
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the window active");
    windows.Close(main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0));
}

// What a window tells its form, one line a call; the modifier keys' own presses and releases
// are left out, the keys they change are what the cases are about.
class Recorder final : public WindowListener {
public:
    std::vector<std::string> calls;

    void Activated() override { calls.push_back("activated"); }
    void MouseDown(int button, int shift, float x, float y) override
    {
        Say("down", button, shift, x, y);
    }
    void MouseUp(int button, int shift, float x, float y) override
    {
        Say("up", button, shift, x, y);
    }
    void MouseMove(int buttons, int shift, float x, float y) override
    {
        Say("move", buttons, shift, x, y);
    }
    void Clicked() override { calls.push_back("clicked"); }
    void KeyDown(int keyCode, int shift) override { SayKey("keydown", keyCode, shift); }
    void KeyUp(int keyCode, int shift) override { SayKey("keyup", keyCode, shift); }
    void CharacterTyped(int character) override
    {
        calls.push_back("char " + std::to_string(character));
    }
    void CloseRequested() override { calls.push_back("close"); }
    void Command(const Handler&) override { calls.push_back("command"); }

private:
    void Say(const char* what, int button, int shift, float x, float y)
    {
        std::ostringstream line;
        line << what << " " << button << " " << shift << " " << x << "," << y;
        calls.push_back(line.str());
    }
    void SayKey(const char* what, int code, int shift)
    {
        constexpr int shiftL = 0xffe1;
        constexpr int controlL = 0xffe3;
        constexpr int altL = 0xffe9;
        if (code != shiftL && code != controlL && code != altL) {
            calls.push_back(std::string(what) + " " + std::to_string(code) + " " +
                            std::to_string(shift));
        }
    }
};

std::string Joined(const std::vector<std::string>& calls)
{
    std::string joined;
    for (const std::string& call : calls) {
        joined += "[" + call + "] ";
    }
    return joined;
}

// 320 x 240 pixels of drawing area at the harness's 96 dpi, under a menu bar of 25.
FormDesign WithMenu()
{
    return {.caption = "Input",
            .border = Border::FixedDialog,
            .startPosition = StartPosition::CenterScreen,
            .clientWidth = 4800,
            .clientHeight = 3600,
            .menu = {{.name = "mnuFile", .caption = "&File"}}};
}

// The layer in the test's own process: its window's calls to the form, as input comes.
class XcbPlatformInput : public E2eTest {
protected:
    // Shown and active, its first calls taken.
    void ShowWindow(const FormDesign& design)
    {
        platform_ = std::make_unique<XcbPlatform>("xcb_platform_test", Desktop().Name().c_str());
        window_ = platform_->CreateWindow(design, recorder_);
        window_->Show();
        WindowInspector windows = Desktop().Windows();
        main_ = windows.WaitForWindow(design.caption);
        Pump([&] { return windows.ActiveWindow() == main_; }, "the window active");
        Pump([&] { return !recorder_.calls.empty(); }, "its first call");
        // A design's timers run from the window's creation: on a busy machine (or with the
        // menu bar's text opened at the first expose) one may tick before the window is
        // active, or before this looks.
        std::vector<std::string> own = recorder_.calls;
        if (!design.timers.empty()) {
            std::erase(own, "command");
        }
        ASSERT_EQ(own, std::vector<std::string>{"activated"});
        recorder_.calls.clear();
    }
    void Pump(const std::function<bool()>& done, const std::string& what)
    {
        WaitUntil(
            [&] {
                platform_->PumpEvents();
                return done();
            },
            what, DefaultTimeout(), [&] { return "; calls: " + Joined(recorder_.calls); });
    }
    // The calls after `act`, once there are as many as expected and whatever else the server
    // had sent by then is read: the harness's input is all taken by the server when `act`
    // returns, and a pump reads the connection once its read interval has passed.
    void ExpectCalls(const std::function<void(InputDriver&)>& act,
                     const std::vector<std::string>& expected)
    {
        recorder_.calls.clear();
        InputDriver input = Desktop().Input();
        act(input);
        Pump([&] { return recorder_.calls.size() >= expected.size(); }, "the calls");
        std::this_thread::sleep_for(2 * Loop::readInterval);
        platform_->PumpEvents();
        EXPECT_EQ(recorder_.calls, expected) << Joined(recorder_.calls);
    }

    Recorder recorder_;
    std::unique_ptr<XcbPlatform> platform_;
    std::unique_ptr<PlatformWindow> window_;
    XWindow main_{};
};

// Pixels in the drawing area, which starts below the menu bar's place; a press there is
// the bar's, and reaches no form.
TEST_F(XcbPlatformInput, ButtonsAreTheAreasAndAClickFollowsItsRelease)
{
    ShowWindow(WithMenu());
    EXPECT_EQ(window_->Width(), 320);
    EXPECT_EQ(window_->Height(), 240);
    ExpectCalls(
        [&](InputDriver& input) {
            input.ClickAt(main_, {10, 30});
        },
        {"move 0 0 10,5", "down 1 0 10,5", "up 1 0 10,5", "clicked"});
    ExpectCalls(
        [&](InputDriver& input) {
            input.ClickAt(main_, {40, 125}, 3);
        },
        {"move 0 0 40,100", "down 2 0 40,100", "up 2 0 40,100", "clicked"});
    ExpectCalls(
        [&](InputDriver& input) {
            input.ClickAt(main_, {41, 126}, 2);
        },
        {"move 0 0 41,101", "down 4 0 41,101", "up 4 0 41,101", "clicked"});
    // With Shift and Ctrl held (Alt and a button are the window manager's, to move windows).
    ExpectCalls(
        [&](InputDriver& input) {
            input.KeyDown("Shift_L");
            input.KeyDown("Control_L");
            input.ClickAt(main_, {42, 127});
            input.KeyUp("Control_L");
            input.KeyUp("Shift_L");
        },
        {"move 0 3 42,102", "down 1 3 42,102", "up 1 3 42,102", "clicked"});
    // Over the menu bar's place, then back into the area with no button: a move alone.
    ExpectCalls(
        [&](InputDriver& input) {
            input.ClickAt(main_, {10, 10});
            input.MoveTo(main_, {12, 35});
        },
        {"move 0 0 12,10"});
}

TEST_F(XcbPlatformInput, ADragIsHeldButtonsMovesAndEndsOutsideWithNoClick)
{
    ShowWindow(WithMenu());
    ExpectCalls(
        [&](InputDriver& input) {
            input.MoveTo(main_, {20, 45});
            input.Press();
        },
        {"move 0 0 20,20", "down 1 0 20,20"});
    // Out of the area, above it over the bar: the drag still follows the pointer.
    ExpectCalls(
        [&](InputDriver& input) {
            input.MoveTo(main_, {60, 5});
            input.Release();
        },
        {"move 1 0 60,-20", "up 1 0 60,-20"});
}

struct KeyCase {
    const char* name;
    std::vector<std::string> keys; // pressed in order, released in reverse
    std::vector<std::string> calls;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class XcbPlatformKeys : public XcbPlatformInput, public testing::WithParamInterface<KeyCase> {};

// Today's key codes (the key, letters as capitals), the held modifiers, and the character a
// key types after its KeyDown; Alt's keys type nothing.
TEST_P(XcbPlatformKeys, ReachTheFormAsKeyCodesAndCharacters)
{
    ShowWindow(WithMenu());
    const KeyCase& c = GetParam();
    ExpectCalls(
        [&](InputDriver& input) {
            for (const std::string& key : c.keys) {
                input.KeyDown(key);
            }
            for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key) {
                input.KeyUp(*key);
            }
        },
        c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, XcbPlatformKeys,
    testing::Values(KeyCase{"letter", {"a"}, {"keydown 65 0", "char 97", "keyup 65 0"}},
                    KeyCase{"shifted", {"Shift_L", "a"}, {"keydown 65 1", "char 65", "keyup 65 1"}},
                    KeyCase{"digit", {"7"}, {"keydown 55 0", "char 55", "keyup 55 0"}},
                    // No character: an arrow.
                    KeyCase{"arrow", {"Left"}, {"keydown 65361 0", "keyup 65361 0"}},
                    // Alt and no title's letter (F is the bar's).
                    KeyCase{"alt", {"Alt_L", "g"}, {"keydown 71 4", "keyup 71 4"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XcbPlatformInput, TheWindowManagersCloseAndTheDesignsTimersReachTheForm)
{
    FormDesign design = WithMenu();
    design.timers = {{.name = "Timer1", .intervalMs = 20, .onTimer = {}}};
    ShowWindow(design);
    Pump([&] { return std::count(recorder_.calls.begin(), recorder_.calls.end(), "command") >= 3; },
         "three of the timer's ticks");
    recorder_.calls.clear();
    Desktop().Windows().Close(main_);
    Pump([&] { return std::count(recorder_.calls.begin(), recorder_.calls.end(), "close") == 1; },
         "the close request");
}

} // namespace
