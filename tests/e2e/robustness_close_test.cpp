// Windows closed at awkward moments: zorv1's window while "Cr&ystal" waits in its pump, a
// display's main window closed by the window manager while it draws, and the About dialog
// closed in the middle of zorv9's frames and zorv6's loop. Each program ends, or goes on, as
// the layer promises, and says nothing on standard error.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace robustness {
namespace {

// Whether the picture in `area` is still changing: it differs from a first read within a
// second (a tenth of that, mostly).
bool StillChanging(const ScreenReader& screen, const Rect& area)
{
    const Image before = screen.Grab(area);
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (screen.Grab(area) != before) {
            return true;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

class CloseAtAwkwardMoments : public E2eTest {
protected:
    // For a close in the middle of the drawing: zorv9's animation paced to last over ten
    // seconds; zorv5 and zorv6 never end by themselves.
    Started StartDrawing(const Program& program)
    {
        return std::string(program.name) == "zorv9" ? StartPaced(program) : Start(program);
    }
};

// "Cr&ystal" lets pending events through before it draws the series: a close request that
// waits there closes the window under the running command, which then draws nothing more
// and returns. With the About dialog open the program goes on; without, it ends.
TEST_F(CloseAtAwkwardMoments, PatternWindowClosedWhileCrystalWaitsInItsPump)
{
    for (const bool aboutOpen : {false, true}) {
        SCOPED_TRACE(aboutOpen ? "with the About dialog open" : "as its last window");
        StartDesktop({});
        const auto [app, main] = Start(ProgramNamed("zorv1"));
        WindowInspector windows = Desktop().Windows();
        windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        InputDriver input = Desktop().Input();
        if (aboutOpen) {
            input.Chord({"Alt_L", "a"});
            const XWindow about = windows.WaitForWindow("About");
            // The dialog takes the focus as it opens; asked for the main window before then,
            // the focus would go back to the dialog, and the menu's keys with it.
            WaitUntil([&] { return windows.ActiveWindow() == about; }, "the About dialog active");
            windows.Activate(main);
            WaitUntil(
                [&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
                "zorv1 active again, with the keyboard");
        }

        CloseWhileCrystalRuns(Desktop(), main);

        windows.WaitUntilNoWindow("zorv1");
        if (aboutOpen) {
            EXPECT_TRUE(app.Running())
                << "the About dialog keeps the program running: " << app.Stderr();
            PressAboutOk(Desktop());
        }
        EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
        EXPECT_EQ(app.Stderr(), "");
    }
}

// A display's main window closed by the window manager (Alt+F4, a close request) ends the
// program at once: in zorv5 between ticks, in zorv9 in the middle of its frames, in zorv6 in
// the middle of its loop, and also while the About dialog is open.
TEST_F(CloseAtAwkwardMoments, DisplayMainWindowClosedByTheWindowManagerEndsIt)
{
    for (const char* name : {"zorv5", "zorv9", "zorv6"}) {
        for (const bool aboutOpen : {false, true}) {
            const Program& program = ProgramNamed(name);
            SCOPED_TRACE(std::string(name) + (aboutOpen ? " with the About dialog open" : ""));
            StartDesktop({});
            const auto [app, main] = StartDrawing(program);
            WindowInspector windows = Desktop().Windows();
            const Rect screen = windows.Geometry(main);
            ScreenReader reader = Desktop().Screen();
            reader.WaitUntil(
                screen, [](const Image& i) { return i.Colours().size() > 1; }, "the first drawing");
            if (aboutOpen) {
                Desktop().Input().Tap("a");
                windows.WaitForWindow("About");
            }
            const bool drawing = StillChanging(reader, {screen.x, screen.y, 300, 300});
            windows.Close(main);
            EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
            EXPECT_EQ(app.Stderr(), "");
            if (std::string(name) != "zorv5") { // zorv5 draws once every 100 ms
                EXPECT_TRUE(drawing) << name << " was no longer drawing when it was closed";
            }
        }
    }
}

// Closing the About dialog ends a display at once, also in the middle of zorv9's frames and
// of zorv6's loop, whether by its OK button or by its close control.
struct DialogClose {
    const char* program;
    bool byOkButton;
};

void PrintTo(const DialogClose& c, std::ostream* out)
{
    *out << c.program << (c.byOkButton ? " by OK" : " by the close control");
}

class AboutClosedWhileDrawing : public CloseAtAwkwardMoments,
                                public ::testing::WithParamInterface<DialogClose> {};

TEST_P(AboutClosedWhileDrawing, EndsTheProgramAtOnce)
{
    const Program& program = ProgramNamed(GetParam().program);
    const auto [app, main] = StartDrawing(program);
    WindowInspector windows = Desktop().Windows();
    Desktop().Input().Tap("a");
    const XWindow about = windows.WaitForWindow("About");
    // In front and taking the input before the user's click, as a user would see it.
    WaitUntil([&] { return windows.ActiveWindow() == about; }, "the dialog active");
    const Rect screen = windows.Geometry(main);
    ScreenReader reader = Desktop().Screen();
    // Still drawing behind the dialog: the close lands in the middle of it.
    ASSERT_TRUE(StillChanging(reader, {screen.x, screen.y, 300, 300}))
        << program.name << " had stopped drawing before the dialog was closed";
    if (GetParam().byOkButton) {
        PressAboutOk(Desktop());
    } else {
        windows.Close(about);
    }
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, AboutClosedWhileDrawing,
                         ::testing::Values(DialogClose{"zorv9", true}, DialogClose{"zorv9", false},
                                           DialogClose{"zorv6", true}, DialogClose{"zorv6", false}),
                         [](const auto& info) {
                             return std::string(info.param.program) +
                                    (info.param.byOkButton ? "_ByOk" : "_ByCloseControl");
                         });

} // namespace
} // namespace robustness
