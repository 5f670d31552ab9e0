// A short pass through each program, from start to its normal end, touching what it has:
// painting, brushes, colours, figures, the About dialog, a window closed under a running
// command (the main window, and a dialog while the main window draws). Run in every build, and in
// the sanitizer build as its end-to-end pass (label e2e-short), where any report on standard error
// fails it.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/keysym.h>

namespace robustness {
namespace {

class ShortPass : public E2eTest, public ::testing::WithParamInterface<Program> {
protected:
    void MenuCommand(const std::string& menu, std::initializer_list<std::string> keys)
    {
        InputDriver input = Desktop().Input();
        input.Chord({"Alt_L", menu});
        WaitUntil([&] { return DropdownShown(Desktop()); }, "the dropdown of Alt+" + menu);
        for (const auto& key : keys) {
            input.Tap(key);
        }
        WaitUntil([&] { return !DropdownShown(Desktop()); }, "the dropdown to close");
    }

    // Opens the About dialog from the main window's menu and closes it with OK.
    void AboutAndOk(XWindow main)
    {
        WindowInspector windows = Desktop().Windows();
        Desktop().Input().Chord({"Alt_L", "a"});
        PressAboutOk(Desktop());
        windows.WaitUntilNoWindow("About");
        windows.Activate(main);
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");
    }

    void Paint(ChildProcess& app, XWindow main)
    {
        WindowInspector windows = Desktop().Windows();
        InputDriver input = Desktop().Input();
        ScreenReader screen = Desktop().Screen();
        const Rect client = windows.Geometry(main);
        const Rect canvas{client.x + 20, client.y + 60, 300, 200};
        input.Drag(main, InputDriver::Line({40, 100}, {240, 100}, 12), 3);
        MenuCommand("b", {"5"});
        MenuCommand("c", {"Down", "Down", "Return"});
        input.Drag(main, InputDriver::Line({40, 150}, {240, 150}, 12));
        screen.WaitUntil(
            canvas, [](const Image& i) { return i.Colours().size() > 1; }, "the painted strokes");
        input.Chord({"Alt_L", "l"}); // Clear
        screen.WaitUntil(
            canvas, [](const Image& i) { return i.Colours().size() == 1; }, "the cleared canvas");
        AboutAndOk(main);
        windows.Close(main);
        EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    }

    void Patterns(ChildProcess& app, XWindow main)
    {
        WindowInspector windows = Desktop().Windows();
        ScreenReader screen = Desktop().Screen();
        const Rect client = windows.Geometry(main);
        MenuCommand("i", {"l"}); // Circle
        MenuCommand("c", {"Down", "Return"});
        MenuCommand("i", {"y"}); // Crystal
        screen.WaitUntil(
            client, [](const Image& i) { return i.Colours().size() > 2; }, "circles and diamonds");
        const Placement maximized = windows.PlacementWhenStill(main);
        windows.RequestMaximized(main, false);
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT", false);
        EXPECT_TRUE(
            StatesKeptBut(maximized, windows.PlacementWhenStill(main),
                          {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));
        MenuCommand("i", {"c"}); // Clear
        // The About dialog closed while the crystal runs: the main window goes on drawing
        // and copying what it drew with the dialog gone.
        Desktop().Input().Chord({"Alt_L", "a"});
        const XWindow about = WaitForAbout(Desktop());
        // The dialog takes the focus as it opens; asked for the main window before then, the
        // focus would go back to the dialog and the menu's keys with it.
        WaitUntil([&] { return windows.ActiveWindow() == about; }, "the About dialog active");
        windows.Activate(main);
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");
        CloseWhileCrystalRuns(Desktop(), about);
        windows.WaitUntilNoWindow("About");
        const Rect restored = windows.Geometry(main);
        const Rect belowMenuBar{restored.x, restored.y + 30, restored.width, restored.height - 30};
        screen.WaitUntil(
            belowMenuBar, [](const Image& i) { return i.Colours().size() > 1; }, "the diamonds");
        AboutAndOk(main);
        // The window closed while the crystal waits in its pump: the command returns without
        // its window, and the program ends.
        CloseWhileCrystalRuns(Desktop(), main);
        EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    }

    // A display: drawing, the About dialog from a key and again from a click, then closed by
    // its OK button or its close control while the drawing goes on.
    void Display(ChildProcess& app, XWindow main, bool byOkButton)
    {
        WindowInspector windows = Desktop().Windows();
        ScreenReader screen = Desktop().Screen();
        const Rect area = windows.Geometry(main);
        screen.WaitUntil(
            area, [](const Image& i) { return i.Colours().size() > 3; }, "the display drawing");
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "the display active");
        Desktop().Input().Tap("a");
        const XWindow about = windows.WaitForWindow("About");
        Desktop().Input().ClickAt(main, {20, 20});
        WaitUntil([&] { return windows.ClientsStacking().back() == about; },
                  "the About dialog back in front");
        if (byOkButton) {
            PressAboutOk(Desktop());
        } else {
            windows.Close(about);
        }
        EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    }
};

TEST_P(ShortPass, RunsToItsNormalEndWithNothingOnStandardError)
{
    const Program& program = GetParam();
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    if (program.kind == ProgramKind::Menu) {
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");
    }
    const std::string name = program.name;
    if (name == "zorv2") {
        Paint(app, main);
    } else if (name == "zorv1") {
        Patterns(app, main);
    } else {
        Display(app, main, name != "zorv9");
    }
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ShortPass, ::testing::ValuesIn(AllPrograms()),
                         ProgramTestName);

} // namespace
} // namespace robustness
