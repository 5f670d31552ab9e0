// On an X server without a window manager, nobody hands out focus and the toolkit shows a
// full-screen window as one no window manager would see. Every program still maps its main
// window under its caption and class, the displays still start drawing (zorv9 and zorv6
// draw only once their window has become active), and the About dialog, once shown, comes
// in front with the keys, so that its "&OK" answers to O.

#include "tests/e2e/robustness_support.h"

#include <cctype>

namespace robustness {
namespace {

class BareServer : public E2eTest, public ::testing::WithParamInterface<Program> {};

TEST_P(BareServer, MainWindowIsMappedNamedAndActivated)
{
    const Program& program = GetParam();
    StartDesktop({.windowManager = false});
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    std::string className = program.name;
    className[0] = static_cast<char>(std::toupper(className[0]));
    EXPECT_EQ(windows.Class(main), (WindowClass{program.name, className}));
    ScreenReader screen = Desktop().Screen();

    if (program.kind == ProgramKind::Menu) {
        EXPECT_TRUE(windows.Viewable(main));
        // The main window has the keys from the start: Alt+A opens the dialog, which takes
        // them over. Keys sent before the program has taken the focus would go elsewhere.
        WaitUntil([&] { return windows.FocusWindow() == main; }, "the keys on the main window");
        Desktop().Input().Chord({"Alt_L", "a"});
        const XWindow about = windows.WaitForWindow("About");
        WaitUntil([&] { return windows.FocusWindow() == about; }, "the keys on the dialog");
        Desktop().Input().Tap("o");
        windows.WaitUntilNoWindow("About");
        Flood close(Desktop());
        close.CloseRequest(main);
        close.Sync();
        EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
        EXPECT_EQ(app.Stderr(), "");
        return;
    }

    const Rect area = windows.Geometry(main);
    EXPECT_EQ(area, (Rect{0, 0, Desktop().Width(), Desktop().Height()}));
    // Several colours: circles on black, dots on black, the tunnel's frames on white.
    screen.WaitUntil(
        area, [](const Image& i) { return i.Colours().size() > 3; },
        std::string(program.name) + " drawing");

    Desktop().Input().Tap("a");
    const XWindow about = windows.WaitForWindow("About");
    WaitUntil([&] { return windows.FocusWindow() == about; }, "the keys on the dialog");
    Desktop().Input().Tap("o");
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, BareServer, ::testing::ValuesIn(AllPrograms()),
                         ProgramTestName);

} // namespace
} // namespace robustness
