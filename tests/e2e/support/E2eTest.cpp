/*
 * Owns what an end-to-end test runs (one virtual display, the relays in front of it and the
 * programs) and compares window placements taken before and after an action. The display starts on
 * first use, unless a test asks for one with its own options, and each launch adds to lists that
 * last until the next teardown. Launches that return a window first wait until it can take keys.
 * When a test fails, the evidence is gathered while display and programs still exist, and only
 * then is everything ended.
 */
#include "tests/e2e/support/E2eTest.h"

#include <algorithm>
#include <iostream>
#include <iterator>

#include "harness/ScreenReader.h"
#include "harness/Wait.h"

#ifndef ZORV_E2E_ARTIFACT_DIR
// A relative fallback: it resolves against the directory the test runs in.
#define ZORV_E2E_ARTIFACT_DIR "e2e-artifacts"
#endif

namespace e2e {

std::string ArtifactDirectory() { return ZORV_E2E_ARTIFACT_DIR; }

E2eTest::E2eTest() = default;

E2eTest::~E2eTest() { EndAll(); }

void E2eTest::EndAll()
{
    // Clients go before what they are connected to: programs may talk through a relay, and relays
    // talk to the display. On empty lists this does nothing, so it can run again after TearDown.
    programs.clear();
    relays.clear();
    desktop.reset();
}

VirtualDisplay& E2eTest::Desktop(std::source_location where)
{
    if (!desktop) {
        desktop = std::make_unique<VirtualDisplay>(DisplayOptions{}, where);
    }
    return *desktop;
}

VirtualDisplay& E2eTest::StartDesktop(DisplayOptions options, std::source_location where)
{
    // References to the earlier display and its programs dangle from here on.
    EndAll();
    desktop = std::make_unique<VirtualDisplay>(options, where);
    return *desktop;
}

ChildProcess& E2eTest::Launch(const std::string& program, std::vector<std::string> args,
                              std::source_location where)
{
    // Held by pointer, so the reference returned stays valid when later launches make the list
    // grow.
    programs.push_back(
        std::make_unique<ChildProcess>(Desktop(where).Launch(program, std::move(args), where)));
    return *programs.back();
}

E2eTest::Started E2eTest::Start(const Program& program, std::source_location where)
{
    return Start(program, {}, where);
}

E2eTest::Started E2eTest::Start(const Program& program, Environment environment,
                                std::source_location where)
{
    return StartOn(program, Desktop(where).Name(), std::move(environment), where);
}

E2eTest::Started E2eTest::StartPaced(const Program& program, std::source_location where)
{
    // With 5 ms each way, a round trip takes the program at least 10 ms. StartOn still watches the
    // window over the direct connection, so the test's own queries are not slowed.
    relays.push_back(std::make_unique<XRelay>(Desktop(where).Name(),
                                              XRelay::Options{.oneWayDelaySeconds = 0.005}));
    return StartOn(program, relays.back()->Name(), {}, where);
}

E2eTest::Started E2eTest::StartOn(const Program& program, const std::string& display,
                                  Environment environment, std::source_location where)
{
    programs.push_back(std::make_unique<ChildProcess>(
        program.path, LaunchOptions{.display = display, .environment = std::move(environment)},
        where));
    ChildProcess& process = *programs.back();
    WindowInspector windows = Desktop(where).Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption, DefaultTimeout(), where);
    // The window manager's active window and the server's keyboard focus are separate facts; keys
    // sent before both agree could go elsewhere.
    WaitUntil([&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
              std::string(program.name) + "'s window to be active and to have the keyboard",
              DefaultTimeout(), where);
    return {process, main};
}

// With {A, B, C} before and {A, B} dropped, exactly {C} must remain. A dropped state that is still
// there is reported as added; one that was absent before changes nothing.
testing::AssertionResult StatesKeptBut(const Placement& before, const Placement& after,
                                       const std::set<std::string>& dropped)
{
    std::set<std::string> expected;
    std::ranges::set_difference(before.states, dropped, std::inserter(expected, expected.end()));
    if (after.states == expected) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    for (const std::string& state : after.states) {
        if (!expected.contains(state)) {
            failure << state << " added; ";
        }
    }
    for (const std::string& state : expected) {
        if (!after.states.contains(state)) {
            failure << state << " lost; ";
        }
    }
    return failure << "before: " << before << "; after: " << after;
}

testing::AssertionResult BackAsBefore(const Placement& before, const Placement& after)
{
    if (after.client != before.client || after.frame != before.frame) {
        return testing::AssertionFailure()
               << "moved or resized: before: " << before << "; after: " << after;
    }
    return StatesKeptBut(before, after, {});
}

testing::AssertionResult E2eTest::MinimizeAndRestore(XWindow window, std::source_location where)
{
    const WindowInspector windows = Desktop(where).Windows();
    const Placement before = windows.PlacementWhenStill(window, where);
    windows.Minimize(window);
    windows.WaitForState(window, "_NET_WM_STATE_HIDDEN", true, DefaultTimeout(), where);
    // The state is only a property of the window; whether it is really off the screen is asked
    // separately, here and after the restore.
    WaitUntil([&] { return !windows.Viewable(window); }, "the window to be minimized",
              DefaultTimeout(), where);
    windows.Activate(window);
    windows.WaitForState(window, "_NET_WM_STATE_HIDDEN", false, DefaultTimeout(), where);
    WaitUntil([&] { return windows.Viewable(window); }, "the window to be back", DefaultTimeout(),
              where);
    return BackAsBefore(before, windows.PlacementWhenStill(window, where));
}

void E2eTest::ReportFailure()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names, as in EachProgram/StartOverRelay, which
    // would be read as directories in the path.
    std::replace(name.begin(), name.end(), '/', '_');
    if (desktop && desktop->ServerRunning()) {
        try {
            const std::string path =
                desktop->Screen().SaveScreenshot(ArtifactDirectory() + "/" + name);
            std::cout << "[ e2e ] screenshot of " << desktop->Name() << ": " << path << "\n";
        } catch (const std::exception& e) {
            // A failed screenshot is only printed, so the programs' output below still gets
            // reported.
            std::cout << "[ e2e ] no screenshot: " << e.what() << "\n";
        }
    }
    for (const auto& program : programs) {
        const auto status = program->Ended();
        std::cout << "[ e2e ] " << program->Program() << " ("
                  << (status ? status->Describe() : std::string("running")) << ") stderr:\n"
                  << program->Stderr() << "\n";
    }
}

void E2eTest::TearDown()
{
    if (HasFailure()) {
        ReportFailure();
    }
    EndAll();
}

} // namespace e2e
