// The programs on a connection the server holds untrusted (its SECURITY extension, as a remote
// login often gets), under openbox: the server drops every event such a client sends to
// another client's window, the root's included, so no request to the window manager arrives,
// and it says nothing of it; nor does it take a focus the program sets. Each program still has
// the keyboard from the start, the menu programs start maximized, and every dialog takes the
// keys: Alt+O closes the menu programs' dialog, O a display's, which ends the program.

#include "tests/e2e/support/E2e.h"

#include <sstream>
#include <string>

namespace {

using namespace e2e;

class Untrusted : public E2eTest, public testing::WithParamInterface<Program> {
protected:
    Started StartUntrusted()
    {
        VirtualDisplay& display = StartDesktop({.cookies = true});
        // Start waits for the main window to be active and to have the keyboard.
        return Start(GetParam(), {{"XAUTHORITY", display.UntrustedAuthority()}});
    }

    // The dialog open, active, with the keyboard: the keys a user types go to it.
    XWindow WaitForActiveAbout()
    {
        const XWindow dialog = WaitForAbout(Desktop());
        WaitUntil(
            [&] {
                return Desktop().Windows().ActiveWindow() == dialog &&
                       Desktop().Windows().FocusWindow() == dialog;
            },
            "the About dialog active, with the keyboard", DefaultTimeout(), [&] {
                std::ostringstream out;
                out << "; active " << Desktop().Windows().ActiveWindow().value_or(0) << ", focus "
                    << Desktop().Windows().FocusWindow() << ", the dialog " << dialog;
                return out.str();
            });
        return dialog;
    }
};

TEST_P(Untrusted, KeysReachTheProgramAndItsDialogFromTheStart)
{
    const Program& program = GetParam();
    Started started = StartUntrusted();
    WindowInspector windows = Desktop().Windows();
    InputDriver input = Desktop().Input();
    if (program.kind == ProgramKind::Menu) {
        windows.WaitForState(started.main, "_NET_WM_STATE_MAXIMIZED_VERT");
        windows.WaitForState(started.main, "_NET_WM_STATE_MAXIMIZED_HORZ");
        input.Chord({"Alt_L", "a"});
        WaitForActiveAbout();
        input.Chord({"Alt_L", "o"});
        windows.WaitUntilNoWindow("About");
        windows.Close(started.main);
    } else {
        const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
        windows.WaitUntil(
            started.main, [&](const Rect& r) { return r == whole; }, "the whole screen");
        input.Tap("a");
        WaitForActiveAbout();
        input.Tap("o");
    }
    EXPECT_EQ(started.process.WaitExit(), ExitStatus::Exited(0)) << started.process.Stderr();
    EXPECT_EQ(started.process.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Openbox, Untrusted, testing::ValuesIn(AllPrograms()), ProgramTestName);

} // namespace
