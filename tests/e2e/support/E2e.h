#pragma once

// End-to-end test harness: the real executables on a private X server (Xvfb) with a window
// manager (openbox), driven with synthetic input (XTest) and checked through what the window
// manager knows and the pixels on the screen.
//
// A typical program test (ZORV2_PATH comes from zorv_e2e_test(... PROGRAMS zorv2)):
//
//     #include "tests/e2e/support/E2e.h"
//
//     using namespace e2e;
//
//     class Zorv2Window : public E2eTest {};
//
//     TEST_F(Zorv2Window, DrawsWhatTheMouseDrags)
//     {
//         ChildProcess& app = Launch(ZORV2_PATH);
//         WindowInspector windows = Desktop().Windows();
//         const XWindow main = windows.WaitForWindow("Paint");
//         const Rect client = windows.Geometry(main);
//
//         Desktop().Input().Drag(main, InputDriver::Line({40, 60}, {240, 60}, 20));
//
//         ScreenReader screen = Desktop().Screen();
//         const Image line = screen.WaitUntil(
//             {client.x + 40, client.y + 58, 201, 5},
//             [](const Image& i) { return i.Count(Rgb{0, 0, 0}) >= 200; }, "the dragged line");
//         EXPECT_EQ(line.AtScreen({client.x + 140, client.y + 60}), (Rgb{0, 0, 0}));
//
//         windows.Close(main);
//         EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
//     }
//
// Every wait polls with a generous timeout and fails the test with what it saw last; on a
// failure the fixture saves a screenshot under the build tree and prints its path.
// Run without a display: e2e::RunToEnd(ZORV2_PATH, {.display = std::nullopt}).

#include "tests/e2e/support/E2eTest.h"
#include "tests/e2e/support/Harness.h"
