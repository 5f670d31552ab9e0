/*
 * Tests how the programs answer their command line. Ask builds an argument list, passes it to
 * AnswerCommandLine with string streams in place of the real outputs, and returns the status with
 * both texts. No status means that the program should start, 0 that help or version was printed,
 * and 2 that an argument was wrong. Two sample programs cover both ways of ending, one with a
 * warning and one without.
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
// Leaves out the warning, so the help made from it must not contain that word.
constexpr ProgramInfo menuProgram{"sample", "draws samples", sampleActions,
                                  ProgramEnd::LastWindowClosed};
constexpr ProgramInfo displayProgram{"flash", "flashes", sampleActions, ProgramEnd::AboutClosed,
                                     "it flashes"};

struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

Answer Ask(const ProgramInfo& help, std::vector<const char*> arguments)
{
    // Puts the program's name in front, as main receives it, so the caller lists only the real
    // arguments and the count is one higher than theirs. The vector is a copy, so the caller's
    // list is unchanged.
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
    // With two arguments, the one named is the first that cannot stand: "--help foo" names foo
    // because --help was acceptable, while "foo --help" names foo because it comes first.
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
        // Compares the whole text, so the message and the usage line must both be there and
        // nothing else.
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
    // Without this an empty version would pass, as both sides of the output check would lack it
    // alike.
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
    // The longest key has 16 characters and is followed by two spaces. "Alt+L (Clear)" has 13, so
    // it gets three more and five in all.
    EXPECT_NE(menu.out.find("  Any mouse button  opens the About dialog\n"), std::string::npos)
        << menu.out;
    EXPECT_NE(menu.out.find("  0  the program's window was closed"), std::string::npos);
    EXPECT_NE(menu.out.find("  2  a wrong argument\n"), std::string::npos);
    EXPECT_EQ(menu.out.find("Warning"), std::string::npos);

    const Answer display = Ask(displayProgram, {"--help"});
    EXPECT_EQ(display.status, 0);
    EXPECT_NE(display.out.find("flash: flashes.\nWarning: it flashes.\n"), std::string::npos)
        << display.out;
    // This line and the text for status 0 follow from ProgramEnd::AboutClosed; the menu program's
    // help speaks of its window instead.
    EXPECT_NE(display.out.find("close it, and that ends the program.\n"), std::string::npos);
    EXPECT_NE(display.out.find("  0  the About dialog was closed"), std::string::npos);
}

} // namespace
