// On an X server without a window manager, nobody hands out focus and the toolkit shows a
// full-screen window as one no window manager would see. Every program still maps its main
// window under its caption and class, the displays still start drawing (zorv9 and zorv6
// draw only once their window has become active), and the About dialog, once shown, comes
// in front with the keys, so that its "&OK" answers to O. A window manager killed before the
// program starts leaves its check on the root, naming a window that is gone: a server as bare
// as one that never had a window manager, and the program says nothing of it.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>

namespace robustness {
namespace {

struct BareCase {
    Program program;
    bool staleCheck; // a killed window manager's check left on the root
};

void PrintTo(const BareCase& c, std::ostream* out)
{
    *out << c.program.name << (c.staleCheck ? " after the window manager was killed" : "");
}

// The window the root's window-manager check names, if any.
std::optional<XWindow> CheckWindow(const VirtualDisplay& display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display.Connection(), display.Root(),
                       display.Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, AnyPropertyType,
                       &type, &format, &count, &after, &data);
    std::optional<XWindow> window;
    if (data != nullptr) {
        if (format == 32 && count == 1) {
            window = *reinterpret_cast<const unsigned long*>(data);
        }
        XFree(data);
    }
    return window;
}

bool IsChildOfRoot(const VirtualDisplay& display, XWindow window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display.Connection(), display.Root(), &root, &parent, &children, &count);
    const bool found = std::find(children, children + count, window) != children + count;
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

class BareServer : public E2eTest, public ::testing::WithParamInterface<BareCase> {};

TEST_P(BareServer, MainWindowIsMappedNamedAndActivated)
{
    const Program& program = GetParam().program;
    if (GetParam().staleCheck) {
        StartDesktop({});
        Desktop().KillWindowManager();
        const std::optional<XWindow> check = CheckWindow(Desktop());
        ASSERT_TRUE(check.has_value()) << "the killed window manager left no check on the root";
        ASSERT_FALSE(IsChildOfRoot(Desktop(), *check))
            << "the check window outlived its window manager";
    } else {
        StartDesktop({.windowManager = false});
    }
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

std::vector<BareCase> BareCases()
{
    std::vector<BareCase> cases;
    for (const Program& program : AllPrograms()) {
        cases.push_back({program, false});
        cases.push_back({program, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, BareServer, ::testing::ValuesIn(BareCases()),
                         [](const ::testing::TestParamInfo<BareCase>& info) {
                             return std::string(info.param.program.name) +
                                    (info.param.staleCheck ? "_staleCheck" : "");
                         });

} // namespace
} // namespace robustness
