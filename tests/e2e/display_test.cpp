// The rules the three full-screen displays share, checked on the real programs: the window
// that covers the screen, the inputs that bring up the About dialog, the one dialog coming
// back in front, and how each program ends.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

const Program& kCircles = ProgramNamed("zorv5");
const Program& kTunnel = ProgramNamed("zorv9");
const Program& kPoints = ProgramNamed("zorv6");
const std::vector<Program> kDisplays = ProgramsOfKind(ProgramKind::Display);

// Long enough for an input the program has already read to have shown a dialog.
Duration NothingHappensWindow() { return Scaled(600ms); }

class DisplayTest : public E2eTest {
protected:
    // Held keys repeat only where a case holds one on purpose.
    XWindow Start(const Program& display, bool keysRepeat = false, Environment environment = {})
    {
        if (keysRepeat) {
            XAutoRepeatOn(Desktop().Connection());
        } else {
            XAutoRepeatOff(Desktop().Connection());
        }
        Desktop().Sync();
        const Started started = E2eTest::Start(display, std::move(environment));
        app = &started.process;
        return started.main;
    }

    XWindow WaitForDialog() { return WaitForAbout(Desktop()); }

    bool InFront(XWindow window, XWindow behind)
    {
        WindowInspector windows = Desktop().Windows();
        const auto stacking = windows.ClientsStacking();
        const auto top = std::find(stacking.begin(), stacking.end(), window);
        const auto below = std::find(stacking.begin(), stacking.end(), behind);
        return windows.ActiveWindow() == window && top != stacking.end() &&
               below != stacking.end() && top > below;
    }

    void WaitUntilInFront(XWindow window, XWindow behind, const std::string& what,
                          std::source_location where = std::source_location::current())
    {
        WaitUntil([&] { return InFront(window, behind); }, what, DefaultTimeout(),
                  [&] { return Describe(window, behind); }, where);
    }

    // Gives the main window the focus through the window manager, as a pager would; the
    // dialog, transient for it, stays over it. The program may still be answering the input
    // that opened the dialog (a key's release, a button's release) by activating the dialog
    // again, so this asks again until the main window keeps the focus.
    void FocusMain(XWindow main, XWindow dialog)
    {
        WindowInspector windows = Desktop().Windows();
        const auto active = [&] { return windows.ActiveWindow() == main; };
        const auto poll = [&](Duration span, bool until) {
            const auto end = std::chrono::steady_clock::now() + span;
            while (std::chrono::steady_clock::now() < end) {
                if (active() == until) {
                    return true;
                }
                std::this_thread::sleep_for(kPollInterval);
            }
            return false;
        };
        WaitUntil(
            [&] {
                windows.Activate(main);
                const bool focused = poll(Scaled(2s), true);
                const bool leftAgain = focused && poll(Scaled(300ms), false);
                return focused && !leftAgain;
            },
            "the main window to keep the focus", DefaultTimeout(),
            [&] { return Describe(main, dialog); });
        const auto stacking = windows.ClientsStacking();
        EXPECT_GT(std::find(stacking.begin(), stacking.end(), dialog),
                  std::find(stacking.begin(), stacking.end(), main))
            << "the dialog stays over its display" << Describe(main, dialog);
    }

    std::string Describe(XWindow window, XWindow behind)
    {
        WindowInspector windows = Desktop().Windows();
        std::ostringstream out;
        out << "; wanted " << window << " in front of " << behind << ", active "
            << windows.ActiveWindow().value_or(0) << ", focus " << windows.FocusWindow()
            << ", stacking bottom to top:";
        for (XWindow client : windows.ClientsStacking()) {
            out << " " << client;
        }
        return out.str();
    }

    void ExpectNoDialogFor(Duration span, const std::string& after,
                           std::source_location where = std::source_location::current())
    {
        WindowInspector windows = Desktop().Windows();
        HoldsFor(
            span, [&] { return windows.VisibleTopLevels("About").empty(); },
            "a dialog opened " + after, where);
    }

    // The program's windows stay the main window and one dialog.
    void ExpectOneDialogFor(Duration span,
                            std::source_location where = std::source_location::current())
    {
        WindowInspector windows = Desktop().Windows();
        HoldsFor(
            span,
            [&] {
                return windows.VisibleTopLevels("About").size() == 1 &&
                       windows.Clients().size() == 2;
            },
            "a second dialog or window opened", where);
    }

    void ExpectCleanExit()
    {
        EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
        EXPECT_EQ(app->Stderr(), "");
    }

    ChildProcess* app = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The window

class DisplayWindow : public DisplayTest, public testing::WithParamInterface<Program> {};

TEST_P(DisplayWindow, CoversTheWholeScreenWithoutFrameOrTaskbarEntry)
{
    const Size screens[] = {{1024, 768}, {800, 600}};
    for (const Size& screen : screens) {
        SCOPED_TRACE(testing::Message() << "screen " << screen);
        StartDesktop({.width = screen.width, .height = screen.height});
        const XWindow main = Start(GetParam());
        WindowInspector windows = Desktop().Windows();
        const Rect whole{0, 0, screen.width, screen.height};
        windows.WaitUntil(
            main, [&](const Rect& r) { return r == whole; }, "the whole screen");
        EXPECT_EQ(windows.FrameGeometry(main), whole) << "no frame around the picture";
        EXPECT_TRUE(windows.HasState(main, "_NET_WM_STATE_FULLSCREEN"));
        EXPECT_TRUE(windows.HasState(main, "_NET_WM_STATE_SKIP_TASKBAR"));
        const auto motif = windows.Motif(main);
        ASSERT_TRUE(motif.has_value());
        EXPECT_TRUE(motif->flags & 2) << "decorations are given";
        EXPECT_EQ(motif->decorations, 0u);
        EXPECT_EQ(windows.Name(main), GetParam().mainCaption);
        EXPECT_EQ(windows.Clients(), (std::vector<XWindow>{main})) << "no dialog at start";
    }
}

TEST_P(DisplayWindow, StartsInItsBackgroundColour)
{
    // A root colour that no display draws, so that a window showing nothing of its own is seen.
    constexpr Rgb kRoot{10, 20, 30};
    Display* dpy = Desktop().Connection();
    XSetWindowBackground(dpy, Desktop().Root(), (kRoot.r << 16) | (kRoot.g << 8) | kRoot.b);
    XClearWindow(dpy, Desktop().Root());
    Desktop().Sync();
    Launch(GetParam().path);
    Desktop().Windows().WaitForWindow(GetParam().mainCaption);
    // Drawing starts at once, so the first picture already holds some; the background still
    // dominates it.
    const Image first = Desktop().Screen().WaitUntil(
        {0, 0, Desktop().Width(), Desktop().Height()},
        [&](const Image& i) { return i.Count(kRoot) == 0; }, "the window to cover the root");
    std::map<Rgb, int> histogram;
    for (const Rgb& pixel : first.Pixels()) {
        ++histogram[pixel];
    }
    const auto commonest =
        std::max_element(histogram.begin(), histogram.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(commonest->first, GetParam().background)
        << "covering " << commonest->second << " of " << first.Pixels().size() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayWindow, testing::ValuesIn(kDisplays), ProgramTestName);

// ---------------------------------------------------------------------------------------------
// Which inputs bring up the dialog

enum class Opens { AsItGoesDown, WhenReleased, Never };

// A key held past the server's auto-repeat delay, which it repeats if it repeats at all.
enum class Hold { Briefly, PastRepeatDelay };
// The program's connection as it opens, or without the keyboard extension, as Xlib leaves it
// when told to (XKB_DISABLE): the server then refuses to send a held key's repeats without
// their releases.
enum class Keyboard { Extension, NoExtension };

struct InputCase {
    Program display;
    std::string label;
    std::string key; // a keysym name, or empty for the mouse button
    int button = 0;
    Opens opens;
    Hold hold = Hold::Briefly;
    bool serverRepeats = false; // the key, held, repeats on the virtual server's keyboard
    Keyboard keyboard = Keyboard::Extension;
};

const InputCase kInputCases[] = {
    {kCircles, "Letter", "a", 0, Opens::AsItGoesDown},
    {kCircles, "Arrow", "Left", 0, Opens::AsItGoesDown},
    {kCircles, "F1", "F1", 0, Opens::AsItGoesDown},
    {kCircles, "Shift", "Shift_L", 0, Opens::AsItGoesDown},
    {kCircles, "LeftButton", "", 1, Opens::AsItGoesDown},
    {kCircles, "MiddleButton", "", 2, Opens::AsItGoesDown},
    {kCircles, "RightButton", "", 3, Opens::AsItGoesDown},

    {kTunnel, "Letter", "a", 0, Opens::AsItGoesDown},
    {kTunnel, "Digit", "7", 0, Opens::AsItGoesDown},
    {kTunnel, "Arrow", "Left", 0, Opens::WhenReleased},
    {kTunnel, "F1", "F1", 0, Opens::WhenReleased},
    {kTunnel, "Shift", "Shift_L", 0, Opens::WhenReleased},
    {kTunnel, "LeftButton", "", 1, Opens::AsItGoesDown},
    {kTunnel, "MiddleButton", "", 2, Opens::AsItGoesDown},
    {kTunnel, "RightButton", "", 3, Opens::AsItGoesDown},

    {kPoints, "Letter", "a", 0, Opens::AsItGoesDown},
    {kPoints, "Digit", "7", 0, Opens::AsItGoesDown},
    {kPoints, "Arrow", "Left", 0, Opens::Never},
    {kPoints, "F1", "F1", 0, Opens::Never},
    {kPoints, "Shift", "Shift_L", 0, Opens::Never},
    {kPoints, "LeftButton", "", 1, Opens::WhenReleased},

    // Only the key's real release counts, not the releases the keyboard's auto-repeat sends
    // between its repeated presses. The server repeats no modifier.
    {kTunnel, "HeldArrow", "Left", 0, Opens::WhenReleased, Hold::PastRepeatDelay, true},
    {kTunnel, "HeldF5", "F5", 0, Opens::WhenReleased, Hold::PastRepeatDelay, true},
    {kTunnel, "HeldShift", "Shift_L", 0, Opens::WhenReleased, Hold::PastRepeatDelay, false},
    {kCircles, "HeldArrow", "Left", 0, Opens::AsItGoesDown, Hold::PastRepeatDelay, true},
    {kPoints, "HeldArrow", "Left", 0, Opens::Never, Hold::PastRepeatDelay, true},
    {kPoints, "HeldLetter", "a", 0, Opens::AsItGoesDown, Hold::PastRepeatDelay, true},
    {kTunnel, "HeldArrowNoKeyboardExtension", "Left", 0, Opens::WhenReleased, Hold::PastRepeatDelay,
     true, Keyboard::NoExtension},
    {kTunnel, "HeldF5NoKeyboardExtension", "F5", 0, Opens::WhenReleased, Hold::PastRepeatDelay,
     true, Keyboard::NoExtension},
    {kCircles, "HeldArrowNoKeyboardExtension", "Left", 0, Opens::AsItGoesDown,
     Hold::PastRepeatDelay, true, Keyboard::NoExtension},
};

// Whether the server's keyboard repeats the key when held.
bool ServerRepeats(Display* dpy, KeySymbol key)
{
    XKeyboardState state{};
    XGetKeyboardControl(dpy, &state);
    const KeyCode code = XKeysymToKeycode(dpy, key);
    return state.global_auto_repeat == AutoRepeatModeOn &&
           (state.auto_repeats[code / 8] & (1 << (code % 8))) != 0;
}

// How long a key stays down for it to have repeated several times, from the server's own
// delay and interval.
Duration PastRepeatDelay(Display* dpy)
{
    unsigned delay = 0;
    unsigned interval = 0;
    if (!XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval)) {
        Fail("the X server gives no auto-repeat rate");
    }
    return Duration(delay + 10 * interval) + NothingHappensWindow();
}

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.display.name << " " << c.label; }

class DisplayInput : public DisplayTest, public testing::WithParamInterface<InputCase> {};

TEST_P(DisplayInput, OpensTheDialogWhenItsRuleSays)
{
    const InputCase& c = GetParam();
    const bool held = c.hold == Hold::PastRepeatDelay;
    Environment environment;
    if (c.keyboard == Keyboard::NoExtension) {
        environment.emplace_back("XKB_DISABLE", "1");
    }
    const XWindow main = Start(c.display, held, environment);
    Duration heldFor = NothingHappensWindow();
    if (held) {
        Display* dpy = Desktop().Connection();
        ASSERT_EQ(ServerRepeats(dpy, InputDriver::Key(c.key)), c.serverRepeats)
            << "whether the server repeats " << c.key;
        heldFor = PastRepeatDelay(dpy);
    }
    InputDriver input = Desktop().Input();
    // Clear of the dialog, which opens in the middle of the screen.
    input.MoveTo(main, {60, 60});
    const auto down = [&] { c.key.empty() ? input.Press(c.button) : input.KeyDown(c.key); };
    const auto up = [&] { c.key.empty() ? input.Release(c.button) : input.KeyUp(c.key); };

    down();
    if (c.opens == Opens::AsItGoesDown) {
        WaitForDialog();
        if (held) {
            ExpectOneDialogFor(heldFor);
        }
    } else {
        ExpectNoDialogFor(heldFor, "while the input was held down");
    }
    up();
    if (c.opens == Opens::WhenReleased) {
        WaitForDialog();
    } else if (c.opens == Opens::Never) {
        ExpectNoDialogFor(NothingHappensWindow(), "after the input was released");
        // The window had the keyboard all along: a letter does open the dialog.
        input.Tap("a");
        WaitForDialog();
    }
    // Press and release, key down and character: one dialog between them.
    ExpectOneDialogFor(NothingHappensWindow());
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayInput, testing::ValuesIn(kInputCases),
                         [](const auto& info) {
                             return std::string(info.param.display.name) + "_" + info.param.label;
                         });

// ---------------------------------------------------------------------------------------------
// The one dialog

class DisplayDialog : public DisplayTest, public testing::WithParamInterface<Program> {};

TEST_P(DisplayDialog, FurtherInputBringsTheOneDialogBackInFront)
{
    const XWindow main = Start(GetParam());
    InputDriver input = Desktop().Input();
    WindowInspector windows = Desktop().Windows();
    input.Tap("a");
    const XWindow dialog = WaitForDialog();
    WaitUntilInFront(dialog, main, "the new dialog in front");

    const struct {
        std::string label;
        bool mainFocusedFirst; // as a pager would, so that the dialog is not active
        std::function<void()> action;
    } steps[] = {
        {"click while the dialog is active", false,
         [&] {
             input.ClickAt(main, {40, 50});
         }},
        {"letter on the window in front", true, [&] { input.Tap("b"); }},
        {"second click while the dialog is active", false,
         [&] {
             input.ClickAt(main, {40, 700});
         }},
        {"digit on the window in front", true, [&] { input.Tap("5"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        if (step.mainFocusedFirst) {
            FocusMain(main, dialog);
        }
        step.action();
        WaitUntilInFront(dialog, main, "the dialog back in front");
        EXPECT_EQ(windows.VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));
        ExpectOneDialogFor(Scaled(200ms));
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayDialog, testing::ValuesIn(kDisplays), ProgramTestName);

// zorv6 answers a click only once it is complete; the others as the button goes down.
struct PressCase {
    Program display;
    Opens comesBack;
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.display.name; }

class DisplayPress : public DisplayTest, public testing::WithParamInterface<PressCase> {};

TEST_P(DisplayPress, DialogComesBackInFrontWhenItsRuleSays)
{
    const XWindow main = Start(GetParam().display);
    InputDriver input = Desktop().Input();
    input.Tap("a");
    const XWindow dialog = WaitForDialog();
    FocusMain(main, dialog);

    input.MoveTo(main, {40, 50});
    input.Press(1);
    if (GetParam().comesBack == Opens::AsItGoesDown) {
        WaitUntilInFront(dialog, main, "the dialog in front while the button is down");
    } else {
        HoldsFor(
            NothingHappensWindow(), [&] { return Desktop().Windows().ActiveWindow() == main; },
            "the dialog became active before the button was released");
    }
    input.Release(1);
    WaitUntilInFront(dialog, main, "the dialog in front after the click");
    ExpectOneDialogFor(Scaled(200ms));
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayPress,
                         testing::Values(PressCase{kCircles, Opens::AsItGoesDown},
                                         PressCase{kTunnel, Opens::AsItGoesDown},
                                         PressCase{kPoints, Opens::WhenReleased}),
                         [](const auto& info) { return std::string(info.param.display.name); });

enum class CloseBy { OkButton, CloseControl };

struct CloseCase {
    Program display;
    CloseBy way;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.display.name << (c.way == CloseBy::OkButton ? " by OK" : " by the close control");
}

class DisplayEnd : public DisplayTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(DisplayEnd, ClosingTheDialogEndsTheProgram)
{
    const XWindow main = Start(GetParam().display);
    Desktop().Input().Tap("a");
    const XWindow dialog = WaitForDialog();
    WaitUntilInFront(dialog, main, "the dialog in front");

    if (GetParam().way == CloseBy::OkButton) {
        PressAboutOk(Desktop());
    } else {
        Desktop().Windows().Close(dialog);
    }
    ExpectCleanExit();
    WaitUntil([&] { return Desktop().Windows().Clients().empty(); }, "no window left");
}

std::vector<CloseCase> AllCloseCases()
{
    std::vector<CloseCase> cases;
    for (const Program& display : kDisplays) {
        for (CloseBy way : {CloseBy::OkButton, CloseBy::CloseControl}) {
            cases.push_back({display, way});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayEnd, testing::ValuesIn(AllCloseCases()),
                         [](const auto& info) {
                             const bool ok = info.param.way == CloseBy::OkButton;
                             return std::string(info.param.display.name) +
                                    (ok ? "_ByOk" : "_ByCloseControl");
                         });

// Keys go to the window that has them only: Alt+O typed into the display, with the pointer
// resting on the dialog's OK, leaves the dialog open; O typed into the dialog presses OK.
// (zorv5 answers the Alt key's own press by bringing the dialog forward, which then has the O.)
class DisplayKeys : public DisplayTest, public testing::WithParamInterface<Program> {};

TEST_P(DisplayKeys, AltOIntoTheDisplayLeavesTheDialogUnderThePointerOpen)
{
    const XWindow main = Start(GetParam());
    InputDriver input = Desktop().Input();
    input.Tap("a");
    const XWindow dialog = WaitForDialog();
    WaitUntilInFront(dialog, main, "the new dialog in front");
    // The keyboard to the display, the dialog left in front of it, once the program has
    // answered the key that opened the dialog (its release activates the dialog again).
    FocusMain(main, dialog);
    WaitUntil([&] { return Desktop().Windows().FocusWindow() == main; },
              "the display to have the keyboard");
    input.MoveTo(dialog, AboutOkCentre(Desktop(), dialog));

    input.Chord({"Alt_L", "o"});
    ExpectOneDialogFor(NothingHappensWindow());
    EXPECT_TRUE(app->Running());

    Desktop().Windows().Activate(dialog);
    WaitUntilInFront(dialog, main, "the dialog in front");
    input.Tap("o");
    ExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayKeys,
                         testing::Values(ProgramNamed("zorv9"), ProgramNamed("zorv6")),
                         ProgramTestName);

} // namespace
