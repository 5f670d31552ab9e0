// The X server killed under each program while it works, and no X server at all at start:
// one line on standard error, a non-zero status, no hang and no core dump.

#include "tests/e2e/robustness_support.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>

namespace robustness {
namespace {

// Puts the program in the middle of its work: painting, a crystal, the tunnel's frames, the
// dots, the circles' timer with the About dialog open.
void StartWorking(const Program& program, VirtualDisplay& desktop, XWindow main)
{
    InputDriver input = desktop.Input();
    WindowInspector windows = desktop.Windows();
    const std::string name = program.name;
    if (name == "zorv2") {
        input.MoveTo(main, {100, 100});
        input.Press(1); // the server goes while the button is held
        input.MoveTo(main, {140, 120});
    } else if (name == "zorv1") {
        input.Chord({"Alt_L", "i"});
        WaitUntil([&] { return DropdownShown(desktop); }, "the Image dropdown");
        input.Tap("y");
    } else if (name == "zorv5") {
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "zorv5 active");
        input.Tap("a");
        windows.WaitForWindow("About");
    }
    // zorv9 and zorv6 draw from the start.
}

class LostDisplay : public E2eTest, public ::testing::WithParamInterface<Program> {};

TEST_P(LostDisplay, ServerKilledWhileRunningEndsWithOneLine)
{
    const Program& program = GetParam();
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    StartWorking(program, Desktop(), main);
    const std::string displayName = Desktop().Name();
    ASSERT_TRUE(app.Running()) << app.Stderr();

    const auto killed = std::chrono::steady_clock::now();
    Desktop().KillServer();
    const ExitStatus status = app.WaitExit();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - killed);
    std::cout << "[ robustness ] " << program.name << " ended " << took.count()
              << " ms after the server was killed: " << status << "\n";

    EXPECT_EQ(status, ExitStatus::Exited(1)) << "not a plain exit (a signal means a crash)\n"
                                             << app.Stderr();
    const auto lines = Lines(app.Stderr());
    ASSERT_EQ(lines.size(), 1u) << app.Stderr();
    EXPECT_NE(lines[0].find(program.name), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(displayName), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, LostDisplay, ::testing::ValuesIn(AllPrograms()),
                         ProgramTestName);

// Without a display: DISPLAY unset, or naming a server that does not exist.
struct NoDisplayCase {
    Program program;
    std::optional<std::string> display;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out)
{
    *out << c.program.name << " with DISPLAY " << (c.display ? *c.display : "unset");
}

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoOnOneLineAndEndsWithStatusOne)
{
    const NoDisplayCase& c = GetParam();
    const RunResult result = RunToEnd(c.program.path, {.display = c.display});
    EXPECT_EQ(result.status, ExitStatus::Exited(1)) << result.stderrText;
    EXPECT_EQ(result.stdoutText, "");
    const auto lines = Lines(result.stderrText);
    ASSERT_EQ(lines.size(), 1u) << result.stderrText;
    EXPECT_TRUE(result.stderrText.ends_with("\n")) << result.stderrText;
    EXPECT_NE(lines[0].find(c.program.name), std::string::npos) << lines[0];
    // Unset, there is no name to give, but the line still says what is missing.
    std::string lower = lines[0];
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    EXPECT_NE(lower.find(c.display.value_or("display")), std::string::npos) << lines[0];
}

std::vector<NoDisplayCase> NoDisplayCases()
{
    std::vector<NoDisplayCase> cases;
    for (const Program& row : AllPrograms()) {
        cases.push_back({row, std::nullopt});
        cases.push_back({row, ":4093"}); // no server listens there
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, NoDisplay, ::testing::ValuesIn(NoDisplayCases()),
                         [](const auto& info) {
                             return std::string(info.param.program.name) +
                                    (info.param.display ? "_NoServer" : "_Unset");
                         });

} // namespace
} // namespace robustness
