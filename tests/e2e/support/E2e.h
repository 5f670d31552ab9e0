#pragma once

// End-to-end tests: the real executables on a private X server (Xvfb) with a window manager
// (openbox), driven with synthetic input (XTest) and checked through what the window manager
// knows and the pixels on the screen. The harness (Harness.h) with the GoogleTest fixture
// (E2eTest.h) and the table of the five programs (Programs.h).
//
// A typical program test (ZORV5_PATH comes from zorv_e2e_test(... PROGRAMS zorv5)):
//
//     #include "tests/e2e/support/E2e.h"
//
//     using namespace e2e;
//
//     class Zorv5 : public E2eTest {};
//
//     TEST_F(Zorv5, ALetterOpensTheAboutDialogAndItsOkEndsTheProgram)
//     {
//         ChildProcess& app = Launch(ZORV5_PATH);
//         WindowInspector windows = Desktop().Windows();
//         const XWindow main = windows.WaitForWindow("zorv5");
//         EXPECT_TRUE(windows.HasState(main, "_NET_WM_STATE_FULLSCREEN"));
//         const Rect screen = windows.Geometry(main);
//         Desktop().Screen().WaitUntil(
//             screen, [](const Image& i) { return i.Colours().size() > 1; }, "the first circles");
//         WaitUntil([&] { return windows.ActiveWindow() == main; }, "zorv5 to have the keys");
//
//         Desktop().Input().Tap("a");
//         PressAboutOk(Desktop());
//         EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
//     }
//
// Every wait polls with a generous timeout and fails the test with what it saw last; on a
// failure the fixture saves a screenshot under the build tree and prints its path.
// Run without a display: e2e::RunToEnd(ZORV5_PATH, {.display = std::nullopt}).

#include "tests/e2e/support/E2eTest.h"
#include "harness/Harness.h"
#include "tests/e2e/support/Programs.h"
