#include "tests/e2e/support/E2eTest.h"

#include <algorithm>
#include <iostream>

#include "harness/ScreenReader.h"

#ifndef ZORV_E2E_ARTIFACT_DIR
#define ZORV_E2E_ARTIFACT_DIR "e2e-artifacts"
#endif

namespace e2e {

std::string ArtifactDirectory() { return ZORV_E2E_ARTIFACT_DIR; }

E2eTest::E2eTest() = default;

E2eTest::~E2eTest()
{
    programs.clear();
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
    programs.clear();
    desktop.reset();
    desktop = std::make_unique<VirtualDisplay>(options, where);
    return *desktop;
}

ChildProcess& E2eTest::Launch(const std::string& program, std::vector<std::string> args,
                              std::source_location where)
{
    programs.push_back(
        std::make_unique<ChildProcess>(Desktop(where).Launch(program, std::move(args), where)));
    return *programs.back();
}

E2eTest::Started E2eTest::Start(const Program& program, std::source_location where)
{
    ChildProcess& process = Launch(program.path, {}, where);
    WindowInspector windows = Desktop(where).Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption, DefaultTimeout(), where);
    WaitUntil([&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
              std::string(program.name) + "'s window to be active and to have the keyboard",
              DefaultTimeout(), where);
    return {process, main};
}

void E2eTest::ReportFailure()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    if (desktop && desktop->ServerRunning()) {
        try {
            const std::string path =
                desktop->Screen().SaveScreenshot(ArtifactDirectory() + "/" + name);
            std::cout << "[ e2e ] screenshot of " << desktop->Name() << ": " << path << "\n";
        } catch (const std::exception& e) {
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
    programs.clear();
    desktop.reset();
}

} // namespace e2e
