// What other clients can make the programs say: drag-and-drop messages naming a window that
// does not exist, and a program's window destroyed under it.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace robustness {
namespace {

// ---------------------------------------------------------------------------------------
// Another client's drag-and-drop messages, each naming as its source a window that does not
// exist (one the test made and destroyed).

struct ForeignMessage {
    const char* program;
    const char* message;
};

void PrintTo(const ForeignMessage& row, std::ostream* out)
{
    *out << row.program << "_" << row.message;
}

class ForeignDropMessages : public E2eTest, public ::testing::WithParamInterface<ForeignMessage> {};

XWindow MissingWindow(Display* dpy, Window root)
{
    const Window gone = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    XSync(dpy, False);
    return gone;
}

bool OffersDrops(const VirtualDisplay& display, XWindow window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display.Connection(), window, display.Intern("XdndAware"), 0, 1, False,
                       AnyPropertyType, &type, &format, &items, &after, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return type != 0;
}

TEST_P(ForeignDropMessages, PrintNothingAndTheProgramGoesOn)
{
    const ForeignMessage row = GetParam();
    const Program& program = ProgramNamed(row.program);
    VirtualDisplay& display = Desktop();
    const WindowInspector windows = display.Windows();
    ChildProcess& app = Launch(program.path);
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");
    EXPECT_FALSE(OffersDrops(display, main));

    Display* dpy = display.Connection();
    const XWindow source = MissingWindow(dpy, display.Root());
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = main;
    message.xclient.message_type = display.Intern(row.message);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(source);
    // An entering drag lists more than three types (read from the source); a move names its
    // place and action; a drop its time.
    message.xclient.data.l[1] = std::string(row.message) == "XdndEnter" ? (5L << 24) | 1 : 0;
    message.xclient.data.l[2] = (100L << 16) | 100;
    message.xclient.data.l[3] = 0;
    message.xclient.data.l[4] = static_cast<long>(display.Intern("XdndActionCopy"));
    for (int i = 0; i < 2000; ++i) {
        XSendEvent(dpy, main, False, NoEventMask, &message);
    }
    XSync(dpy, False);

    // The program still answers its keys, after every message.
    AboutThenEnd(display, program, main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    MessagesAndPrograms, ForeignDropMessages,
    ::testing::Values(ForeignMessage{"zorv2", "XdndEnter"}, ForeignMessage{"zorv2", "XdndPosition"},
                      ForeignMessage{"zorv2", "XdndDrop"}, ForeignMessage{"zorv5", "XdndEnter"},
                      ForeignMessage{"zorv5", "XdndPosition"}, ForeignMessage{"zorv5", "XdndDrop"}),
    [](const ::testing::TestParamInfo<ForeignMessage>& info) {
        return std::string(info.param.program) + "_" + info.param.message;
    });

// ---------------------------------------------------------------------------------------
// Another client destroys a window of the program (XDestroyWindow on it): the main window
// while the program draws, or under its open dropdown, or its About dialog. The program takes
// that as the window closing, as by its close box, and says nothing of it: a display ends
// either way, a menu program goes on without its dialog, and ends with its main window.

enum class Destroyed { Main, About, MainUnderItsDropdown };

struct DestroyedCase {
    const char* program;
    Destroyed window;
};

void PrintTo(const DestroyedCase& row, std::ostream* out)
{
    *out << row.program
         << (row.window == Destroyed::Main    ? " main window"
             : row.window == Destroyed::About ? " About dialog"
                                              : " main window under its open dropdown");
}

class DestroyedWindow : public E2eTest, public ::testing::WithParamInterface<DestroyedCase> {};

TEST_P(DestroyedWindow, ClosesAsByItsCloseBoxWithoutAWord)
{
    const DestroyedCase row = GetParam();
    const Program& program = ProgramNamed(row.program);
    VirtualDisplay& display = Desktop();
    const WindowInspector windows = display.Windows();
    const auto [app, main] = Start(program);
    const bool menu = program.kind == ProgramKind::Menu;
    if (!menu) {
        const Rect client = windows.Geometry(main);
        display.Screen().WaitUntil(
            client,
            [&](const Image& i) { return i.Count(program.background) < i.Width() * i.Height(); },
            "the first marks");
    }
    XWindow destroyed = main;
    if (row.window == Destroyed::MainUnderItsDropdown) {
        display.Input().Chord({"Alt_L", "c"});
        WaitUntil([&] { return DropdownShown(display); }, "the Color dropdown open");
    }
    if (row.window == Destroyed::About) {
        InputDriver input = display.Input();
        if (menu) {
            input.Chord({"Alt_L", "a"});
        } else {
            input.Tap("a");
        }
        destroyed = windows.WaitForWindow("About");
        WaitUntil([&] { return windows.ActiveWindow() == destroyed; }, "the About dialog active");
    }

    XDestroyWindow(display.Connection(), destroyed);
    display.Sync();
    if (row.window == Destroyed::MainUnderItsDropdown) {
        // As with its close box pressed then: the window closes once the dropdown has.
        const std::optional<ExitStatus> ended = app.TryWaitExit(Scaled(300ms));
        ASSERT_EQ(ended, std::nullopt) << "ended under its open dropdown: " << app.Stderr();
        display.Input().Tap("Escape");
    }

    if (menu && row.window == Destroyed::About) {
        // The main window goes on, and answers its keys: the dialog opens again, and closes.
        const std::optional<ExitStatus> ended = app.TryWaitExit(Scaled(500ms));
        ASSERT_EQ(ended, std::nullopt) << app.Stderr();
        windows.Activate(main);
        WaitUntil([&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
                  "the main window active again, with the keyboard");
        AboutThenEnd(display, program, main);
    }
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

std::vector<DestroyedCase> DestroyedCases()
{
    std::vector<DestroyedCase> cases;
    for (const Program& program : AllPrograms()) {
        cases.push_back({program.name, Destroyed::Main});
        cases.push_back({program.name, Destroyed::About});
        if (program.kind == ProgramKind::Menu) {
            cases.push_back({program.name, Destroyed::MainUnderItsDropdown});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, DestroyedWindow, ::testing::ValuesIn(DestroyedCases()),
                         [](const ::testing::TestParamInfo<DestroyedCase>& info) {
                             const Destroyed window = info.param.window;
                             return std::string(info.param.program) +
                                    (window == Destroyed::Main    ? "_main"
                                     : window == Destroyed::About ? "_about"
                                                                  : "_mainUnderDropdown");
                         });

} // namespace
} // namespace robustness
