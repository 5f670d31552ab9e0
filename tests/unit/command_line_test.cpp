/*
 * Checks how a program's command line is answered: the program either starts, perhaps in a window
 * it was given, or stops with a status and some text. Two helpers build the argument array, call
 * the reader with string streams and return all it produced, so a case can check status, output
 * and errors together. An empty status means go on starting, 0 means the question was answered on
 * the output, and 2 means a refusal explained on the error stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/window/CommandLine.h"

namespace {

constexpr ProgramAction sampleActions[] = {
    {"Alt+L (Clear)", "erases the picture"},
    {"Any mouse button", "opens the About dialog"},
};
constexpr ProgramInfo menuProgram{"sample", "draws samples", sampleActions,
                                  ProgramEnd::LastWindowClosed};
constexpr ProgramInfo displayProgram{"flash", "flashes", sampleActions, ProgramEnd::AboutClosed,
                                     "it flashes"};
// The final true lets this program draw in a given window, and the null pointer stands for no
// warning. The two programs above leave the flag out, and the cases where --root is refused or
// absent from the help depend on that.
constexpr ProgramInfo saverProgram{"glow",  "glows", sampleActions, ProgramEnd::AboutClosed,
                                   nullptr, {},      true};

struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

Answer Ask(const ProgramInfo& help, std::vector<const char*> arguments)
{
    // The name takes the place of argv[0], so the cases list only what a user would type. No null
    // pointer follows the last argument, as it would in main, so the reader has to go by the
    // count.
    arguments.insert(arguments.begin(), help.name);
    std::ostringstream out;
    std::ostringstream err;
    const auto status =
        AnswerCommandLine(help, static_cast<int>(arguments.size()), arguments.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, NoArgumentStartsTheProgramSilently)
{
    const Answer answer = Ask(menuProgram, {});
    EXPECT_EQ(answer.status, std::nullopt);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, "");
}

TEST(CommandLine, AnythingButHelpOrVersionAloneIsNamedWithTheUsageAndStatusTwo)
{
    // The first argument that cannot be accepted is the one named: foo when it leads, but the
    // second one after a valid --help or --version, since those must stand alone. An empty string
    // still counts as an argument and is named as ''.
    const struct {
        std::vector<const char*> arguments;
        const char* named;
    } cases[] = {
        {{"-x"}, "-x"},
        {{"foo"}, "foo"},
        {{"-h"}, "-h"},
        {{"--help=yes"}, "--help=yes"},
        {{""}, ""},
        {{"--help", "foo"}, "foo"},
        {{"--version", "--help"}, "--help"},
        {{"foo", "--help"}, "foo"},
    };
    for (const auto& c : cases) {
        const Answer answer = Ask(menuProgram, c.arguments);
        EXPECT_EQ(answer.status, 2) << c.named;
        EXPECT_EQ(answer.out, "") << c.named;
        EXPECT_EQ(answer.err, "sample: unexpected argument '" + std::string(c.named) +
                                  "'\nusage: sample [--help | --version]\n");
    }
}

TEST(CommandLine, VersionIsTheNameAndTheRelease)
{
    const Answer answer = Ask(menuProgram, {"--version"});
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.out, "sample " + std::string(ProgramVersion()) + "\n");
    EXPECT_EQ(answer.err, "");
    // An empty release would still pass the output check, because the expected text is built from
    // it too, so it is ruled out here.
    EXPECT_NE(std::string(ProgramVersion()), "");
}

TEST(CommandLine, HelpGivesWhatTheProgramDoesItsKeysAlignedAndWhatEndsIt)
{
    const Answer menu = Ask(menuProgram, {"--help"});
    EXPECT_EQ(menu.status, 0);
    EXPECT_EQ(menu.err, "");
    EXPECT_TRUE(menu.out.starts_with("usage: sample [--help | --version]\n"
                                     "sample: draws samples.\n"))
        << menu.out;
    // The descriptions start in one column, after the longest key.
    EXPECT_NE(menu.out.find("  Alt+L (Clear)     erases the picture\n"), std::string::npos)
        << menu.out;
    // The keys have 13 and 16 characters, so gaps of 5 and 2 spaces bring both descriptions to the
    // same column.
    EXPECT_NE(menu.out.find("  Any mouse button  opens the About dialog\n"), std::string::npos)
        << menu.out;
    EXPECT_NE(menu.out.find("  0  the program's window was closed"), std::string::npos);
    EXPECT_NE(menu.out.find("  2  a wrong argument\n"), std::string::npos);
    EXPECT_EQ(menu.out.find("Warning"), std::string::npos);

    const Answer display = Ask(displayProgram, {"--help"});
    EXPECT_EQ(display.status, 0);
    // The warning must follow the summary directly. The full stops come from the help text, as
    // neither sample string has one.
    EXPECT_NE(display.out.find("flash: flashes.\nWarning: it flashes.\n"), std::string::npos)
        << display.out;
    EXPECT_NE(display.out.find("close it, and that ends the program.\n"), std::string::npos);
    EXPECT_NE(display.out.find("  0  the About dialog was closed"), std::string::npos);
}

struct Start {
    CommandLineStart start;
    std::string out;
    std::string err;
};

// The variable comes in as a parameter, with null for unset, so the cases need not touch the
// process environment.
Start Read(const ProgramInfo& info, std::vector<const char*> arguments,
           const char* variable = nullptr)
{
    arguments.insert(arguments.begin(), info.name);
    std::ostringstream out;
    std::ostringstream err;
    const CommandLineStart start = ReadCommandLine(info, static_cast<int>(arguments.size()),
                                                   arguments.data(), variable, out, err);
    return {start, out.str(), err.str()};
}

using Kind = GivenWindow::Kind;

TEST(CommandLine, ADisplayDrawsInTheWindowItIsGiven)
{
    // An id given as an option beats the variable, so 7 wins over 9, while --root gives way to it
    // and 0x2a becomes window 42. Ids may be decimal or hex up to 0xFFFFFFFF; 4194311 is the same
    // number as 0x400007. An empty variable counts as unset.
    const struct {
        std::vector<const char*> arguments;
        const char* variable;
        std::optional<GivenWindow> window;
    } cases[] = {
        {{"--window-id", "4194311"}, nullptr, GivenWindow{Kind::Id, 4194311}},
        {{"-window-id", "0x400007"}, nullptr, GivenWindow{Kind::Id, 0x400007}},
        {{"--window-id", "0XfFfFfFfF"}, nullptr, GivenWindow{Kind::Id, 0xFFFFFFFF}},
        {{"--root"}, nullptr, GivenWindow{Kind::Root}},
        {{"-root"}, nullptr, GivenWindow{Kind::Root}},
        // The variable is the managers' window, --root or not; an id given names its own.
        {{"-root"}, "0x2a", GivenWindow{Kind::Id, 42}},
        {{}, "12345", GivenWindow{Kind::Id, 12345}},
        {{"--window-id", "7"}, "9", GivenWindow{Kind::Id, 7}},
        // Nothing given: the display as ever.
        {{}, "", std::nullopt},
        {{}, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const Start read = Read(saverProgram, c.arguments, c.variable);
        // An empty list has no first element and a null pointer cannot become a string, so both
        // are replaced before the label is built.
        const std::string what = (c.arguments.empty() ? "" : c.arguments[0]) +
                                 std::string(" variable ") + (c.variable ? c.variable : "unset");
        EXPECT_EQ(read.start.status, std::nullopt) << what;
        EXPECT_EQ(read.start.window, c.window) << what;
        EXPECT_EQ(read.out, "") << what;
        EXPECT_EQ(read.err, "") << what;
    }
}

TEST(CommandLine, AWrongWindowIdOrAnArgumentAfterTheOptionIsRefusedWithStatusTwo)
{
    const std::string usage = "usage: glow [--help | --version | --root | --window-id ID]\n";
    // An id must be one whole number from 1 to 4294967295, so 12x, 0x without digits and
    // 4294967296, one past the top, are refused. A valid variable does not excuse an extra
    // argument, as the row with --root and --window-id shows.
    const struct {
        std::vector<const char*> arguments;
        const char* variable;
        std::string said;
    } cases[] = {
        {{"--window-id"}, nullptr, "glow: '--window-id' needs a window id\n" + usage},
        {{"-window-id", "abc"}, nullptr, "glow: not a window id: 'abc'\n" + usage},
        {{"--window-id", "0"}, nullptr, "glow: not a window id: '0'\n" + usage},
        {{"--window-id", "0x"}, nullptr, "glow: not a window id: '0x'\n" + usage},
        {{"--window-id", "-5"}, nullptr, "glow: not a window id: '-5'\n" + usage},
        {{"--window-id", "12x"}, nullptr, "glow: not a window id: '12x'\n" + usage},
        {{"--window-id", "4294967296"}, nullptr, "glow: not a window id: '4294967296'\n" + usage},
        {{"--root", "extra"}, nullptr, "glow: unexpected argument 'extra'\n" + usage},
        {{"--window-id", "5", "--root"}, nullptr, "glow: unexpected argument '--root'\n" + usage},
        {{"--root", "--window-id", "5"}, "5", "glow: unexpected argument '--window-id'\n" + usage},
        {{"---root"}, nullptr, "glow: unexpected argument '---root'\n" + usage},
        {{"root"}, nullptr, "glow: unexpected argument 'root'\n" + usage},
        {{"--help", "--root"}, nullptr, "glow: unexpected argument '--root'\n" + usage},
        // The variable is the managers', not the user's: no usage follows.
        {{}, "garbage", "glow: XSCREENSAVER_WINDOW is no window id: 'garbage'\n"},
        {{"--root"}, "0", "glow: XSCREENSAVER_WINDOW is no window id: '0'\n"},
    };
    for (const auto& c : cases) {
        const Start read = Read(saverProgram, c.arguments, c.variable);
        EXPECT_EQ(read.start.status, 2) << c.said;
        EXPECT_EQ(read.start.window, std::nullopt) << c.said;
        EXPECT_EQ(read.out, "") << c.said;
        EXPECT_EQ(read.err, c.said);
    }
}

TEST(CommandLine, ProgramsThatDrawInNoGivenWindowRefuseItsOptionsAndIgnoreTheVariable)
{
    // An id follows each option, yet the message must name the option, because this program
    // accepts neither. The variable holds a valid id as well and changes nothing.
    for (const char* option : {"--root", "-root", "--window-id", "-window-id"}) {
        const Start read = Read(menuProgram, {option, "0x400007"}, "0x400007");
        EXPECT_EQ(read.start.status, 2) << option;
        EXPECT_EQ(read.err, "sample: unexpected argument '" + std::string(option) +
                                "'\nusage: sample [--help | --version]\n");
    }
    const Start plain = Read(menuProgram, {}, "0x400007");
    EXPECT_EQ(plain.start.status, std::nullopt);
    EXPECT_EQ(plain.start.window, std::nullopt);
    EXPECT_EQ(plain.err, "");
    // The variable set does not keep a display from answering --help.
    const Start help = Read(saverProgram, {"--help"}, "garbage");
    EXPECT_EQ(help.start.status, 0);
    EXPECT_EQ(help.err, "");
}

TEST(CommandLine, HelpOfADisplayThatDrawsInAGivenWindowSaysHow)
{
    const Start read = Read(saverProgram, {"--help"});
    EXPECT_TRUE(
        read.out.starts_with("usage: glow [--help | --version | --root | --window-id ID]\n"))
        << read.out;
    // The pieces are looked up one by one, so the wording around them may change. The line break
    // inside one of them fixes where that sentence wraps.
    for (const char* said : {"  --root  ", "  --window-id ID  ", "XSCREENSAVER_WINDOW",
                             "takes no keys and no\n  mouse", "SIGTERM",
                             "  2  a wrong argument, or a window id that names no window\n"}) {
        EXPECT_NE(read.out.find(said), std::string::npos) << said << " in\n" << read.out;
    }
    // Help must not offer options that this program would refuse.
    EXPECT_EQ(Ask(displayProgram, {"--help"}).out.find("--root"), std::string::npos);
}

} // namespace
