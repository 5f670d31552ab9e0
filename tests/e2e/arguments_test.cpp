// The command line of each real program: --help and --version answered on standard output
// with status 0, anything else refused on standard error with status 2, and in every case
// before the display is opened: with DISPLAY unset the answers are the same, and on a live
// server the program ends by itself instead of showing its window. An answer that cannot be
// written is told on standard error, with status 1.

#include <algorithm>
#include <fstream>
#include <regex>

#include "tests/e2e/support/E2e.h"

using namespace e2e;

namespace {

struct ArgumentCase {
    Program program;
    bool liveDisplay;
};

void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.program.name << (c.liveDisplay ? " on a live display" : " with DISPLAY unset");
}

// The release at the top of debian/changelog, the one source of the version.
std::string ChangelogVersion()
{
    std::ifstream changelog(ZORV_SOURCE_DIR "/debian/changelog");
    std::string first;
    std::getline(changelog, first);
    std::smatch match;
    EXPECT_TRUE(std::regex_search(first, match, std::regex(R"(^zorv \(([^)]+)\))"))) << first;
    return match.size() > 1 ? match[1].str() : "";
}

class Arguments : public E2eTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, HelpAndVersionAnswerAndAnythingElseIsRefusedWithoutOpeningAWindow)
{
    const ArgumentCase& c = GetParam();
    const std::string name = c.program.name;
    const std::optional<std::string> display =
        c.liveDisplay ? std::optional(Desktop().Name()) : std::nullopt;
    const bool isDisplay = c.program.kind == ProgramKind::Display;
    const std::string usage = "usage: " + name +
                              (isDisplay ? " [--help | --version | --root | --window-id ID]\n"
                                         : " [--help | --version]\n");
    struct Row {
        std::vector<std::string> arguments;
        int status;
        std::string stdoutStart; // what standard output starts with
        std::string stderrText;
    };
    std::vector<Row> rows = {
        {{"--help"}, 0, usage + name + ": ", ""},
        {{"--version"}, 0, name + " " + ChangelogVersion() + "\n", ""},
        {{"-x"}, 2, "", name + ": unexpected argument '-x'\n" + usage},
        {{"foo"}, 2, "", name + ": unexpected argument 'foo'\n" + usage},
    };
    if (isDisplay) {
        // A screensaver's options that name no window are refused before the display opens.
        rows.push_back({{"--window-id", "0x"}, 2, "", name + ": not a window id: '0x'\n" + usage});
        rows.push_back({{"-root", "-x"}, 2, "", name + ": unexpected argument '-x'\n" + usage});
    } else {
        // The menu programs draw in no window but their own.
        for (const char* option : {"--root", "-root", "--window-id", "-window-id"}) {
            rows.push_back({{option, "0x400001"},
                            2,
                            "",
                            name + ": unexpected argument '" + option + "'\n" + usage});
        }
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments[0]);
        // A program that opened its window would not end by itself within this time.
        const RunResult result =
            RunToEnd(c.program.path, {.args = row.arguments, .display = display}, 20s);
        EXPECT_EQ(result.status, ExitStatus::Exited(row.status)) << result.stderrText;
        EXPECT_TRUE(result.stdoutText.starts_with(row.stdoutStart)) << result.stdoutText;
        if (row.stdoutStart.empty()) {
            EXPECT_EQ(result.stdoutText, "");
        }
        EXPECT_EQ(result.stderrText, row.stderrText);
    }
    if (c.liveDisplay) {
        EXPECT_EQ(Desktop().Windows().Clients(), std::vector<XWindow>{});
    }
}

class Help : public ::testing::TestWithParam<Program> {};

TEST_P(Help, NamesTheProgramsOwnKeysAndItsExitStatuses)
{
    const Program& program = GetParam();
    const RunResult result = RunToEnd(program.path, {.args = {"--help"}, .display = std::nullopt});
    const std::string& text = result.stdoutText;
    // A word of each program's own keys, and none of another kind's.
    const bool menu = program.kind == ProgramKind::Menu;
    EXPECT_EQ(text.find("Alt+A (About)") != std::string::npos, menu) << text;
    EXPECT_EQ(text.find("that ends the program") != std::string::npos, !menu) << text;
    const std::string own = program.name == std::string("zorv2")   ? "Alt+B (Brush)"
                            : program.name == std::string("zorv1") ? "Alt+I (Image)"
                            : program.name == std::string("zorv5") ? "Any key or mouse button"
                            : program.name == std::string("zorv9") ? "flashes the whole screen"
                                                                   : "processor core busy";
    EXPECT_NE(text.find(own), std::string::npos) << text;
    for (const char* status : {"  0  ", "  1  ", "  2  a wrong argument"}) {
        EXPECT_NE(text.find(status), std::string::npos) << status << " in\n" << text;
    }
    // How the displays run as screensavers, and only they.
    for (const char* saver : {"  --root  ", "  --window-id ID  ", "XSCREENSAVER_WINDOW"}) {
        EXPECT_EQ(text.find(saver) != std::string::npos, !menu) << saver << " in\n" << text;
    }
}

class UnwritableAnswer : public ::testing::TestWithParam<Program> {};

TEST_P(UnwritableAnswer, IsToldInOneLineWithStatusOne)
{
    const Program& program = GetParam();
    const std::string name = program.name;
    const struct {
        const char* argument;
        const char* redirection; // of standard output, as a shell gives it
    } rows[] = {
        {"--help", ">/dev/full"},
        {"--version", ">/dev/full"},
        {"--help", ">&-"},
        {"--version", ">&-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.argument) + " " + row.redirection);
        const RunResult result =
            RunToEnd("sh", {.args = {"-c", std::string("exec \"$0\" \"$1\" ") + row.redirection,
                                     program.path, row.argument},
                            .display = std::nullopt});
        EXPECT_EQ(result.status, ExitStatus::Exited(1)) << result.stderrText;
        EXPECT_TRUE(result.stderrText.starts_with(name + ": cannot write to standard output: "))
            << result.stderrText;
        EXPECT_EQ(std::count(result.stderrText.begin(), result.stderrText.end(), '\n'), 1)
            << result.stderrText;
        EXPECT_TRUE(result.stderrText.ends_with("\n")) << result.stderrText;
    }
}

std::vector<ArgumentCase> ArgumentCases()
{
    std::vector<ArgumentCase> cases;
    for (const Program& program : AllPrograms()) {
        cases.push_back({program, false});
        cases.push_back({program, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, Arguments, ::testing::ValuesIn(ArgumentCases()),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) {
                             return std::string(info.param.program.name) +
                                    (info.param.liveDisplay ? "_live" : "_unset");
                         });

INSTANTIATE_TEST_SUITE_P(Programs, UnwritableAnswer, ::testing::ValuesIn(AllPrograms()),
                         ProgramTestName);

INSTANTIATE_TEST_SUITE_P(Programs, Help, ::testing::ValuesIn(AllPrograms()), ProgramTestName);

} // namespace
