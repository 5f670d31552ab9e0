#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness/VirtualDisplay.h"
#include "harness/WindowInspector.h"
#include "harness/XRelay.h"
#include "tests/e2e/support/Programs.h"

namespace e2e {

// GoogleTest fixture: a virtual display per test, started on first use of Desktop() (or by
// StartDesktop with other options), programs launched through the fixture, and at the end of
// a failed test a screenshot under the build tree and each program's stderr in the output.
// Programs are killed before the display goes, the display before the next test starts.
//
//     class PaintWindow : public e2e::E2eTest {};
//     TEST_F(PaintWindow, Starts)
//     {
//         StartDesktop({.width = 800, .height = 600});
//         e2e::ChildProcess& app = Launch(ZORV2_PATH);
//         Desktop().Windows().WaitForWindow("zorv2");
//     }
class E2eTest : public ::testing::Test {
protected:
    E2eTest();
    ~E2eTest() override;

    VirtualDisplay& Desktop(std::source_location where = std::source_location::current());
    VirtualDisplay& StartDesktop(DisplayOptions options,
                                 std::source_location where = std::source_location::current());
    ChildProcess& Launch(const std::string& program, std::vector<std::string> args = {},
                         std::source_location where = std::source_location::current());

    // A program started from the table, with its main window.
    struct Started {
        ChildProcess& process;
        XWindow main;
    };
    // Starts the program and waits until its main window is active and has the keyboard,
    // without any click: the program asks the window manager for that itself.
    Started Start(const Program& program,
                  std::source_location where = std::source_location::current());
    // The same, with more set in the program's environment than the test's own.
    using Environment = std::vector<std::pair<std::string, std::string>>;
    Started Start(const Program& program, Environment environment,
                  std::source_location where = std::source_location::current());
    // The same through a relay that makes each round trip 10 ms, as a remote display's. The
    // layer keeps at most a frame in flight, waiting for the server's answer to the frame
    // before: zorv9's 1,001 frames, under a second on a quiet server, then last over ten
    // seconds whatever the machine's load, so that what a test does in their middle comes
    // there.
    Started StartPaced(const Program& program,
                       std::source_location where = std::source_location::current());
    // Minimizes the window and brings it back through the window manager, as a taskbar
    // would; then whether it is back as it was (BackAsBefore).
    testing::AssertionResult
    MinimizeAndRestore(XWindow window,
                       std::source_location where = std::source_location::current());

    void TearDown() override;

private:
    void ReportFailure();
    Started StartOn(const Program& program, const std::string& display, Environment environment,
                    std::source_location where);
    // The programs end first, then the relays they talk through, then the display.
    void EndAll();

    std::unique_ptr<VirtualDisplay> desktop;
    std::vector<std::unique_ptr<XRelay>> relays;
    std::vector<std::unique_ptr<ChildProcess>> programs;
};

// A window back from a minimize as it was before: in the same place, at the same size, with
// the same window-manager states (none added, as a maximized one, none lost).
testing::AssertionResult BackAsBefore(const Placement& before, const Placement& after);
// A window's states after a request that takes `dropped` away: the others kept, none added.
testing::AssertionResult StatesKeptBut(const Placement& before, const Placement& after,
                                       const std::set<std::string>& dropped);

// Where failure screenshots go (a folder in the build tree).
std::string ArtifactDirectory();

} // namespace e2e
