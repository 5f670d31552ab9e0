/*
 * Turns a program's arguments, and the window id an environment variable may hold, into either an
 * exit status or a decision to start. ReadCommandLine does the deciding: it writes help, version
 * or a complaint to the two streams its caller passes, and leaves the status empty when the
 * program should start. AnswerCommandLine is the same path with the variable left out and the
 * window dropped. GiveCommandLineAnswer is the separate last step that puts collected text on the
 * real standard streams and may replace the status if that fails. The texts vary with the
 * ProgramInfo handed in, and no state is kept between calls.
 */
#include "common/window/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace {

void PrintUsage(const ProgramInfo& info, std::ostream& to)
{
    to << "usage: " << info.name
       << (info.drawsInGivenWindow ? " [--help | --version | --root | --window-id ID]\n"
                                   : " [--help | --version]\n");
}

// Screensaver managers write their options with one dash.
bool IsOption(std::string_view argument, std::string_view name)
{
    // Two dashes are tested first, since "--root" also starts with one. At most two are removed,
    // so "---root" leaves "-root" and does not match.
    if (argument.starts_with("--")) {
        argument.remove_prefix(2);
    } else if (argument.starts_with("-")) {
        argument.remove_prefix(1);
    } else {
        return false;
    }
    return argument == name;
}

// Decimal, or hex after 0x, as the managers and xwininfo write ids; 0 is no window.
std::optional<std::uint32_t> WindowIdOf(std::string_view text)
{
    int base = 10;
    // The prefix has to go by hand because from_chars does not accept "0x" in base 16. "0x1A"
    // becomes "1A" and gives 26.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // The whole text must be one number that fits 32 bits. "12ab" stops early, "4294967296"
    // overflows, a bare "0x" leaves nothing to read, and a minus sign is not accepted for an
    // unsigned type; all give nullopt.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || id == 0) {
        return std::nullopt;
    }
    return id;
}

void PrintHelp(const ProgramInfo& info, std::ostream& out)
{
    PrintUsage(info, out);
    // The full stop is added here and after the warning, so the table's texts come without one.
    out << info.name << ": " << info.summary << ".\n";
    if (info.warning != nullptr) {
        out << "Warning: " << info.warning << ".\n";
    }
    out << "It needs an X display (DISPLAY) and reads and writes no files.\n\n"
        << "Keys and mouse:\n";
    // Width of the longest action, so the descriptions line up in one column. With a longest of
    // 20, an action of 13 characters is followed by 9 spaces. As the maximum, it also keeps the
    // unsigned subtraction below from wrapping.
    std::size_t width = 0;
    for (const ProgramAction& action : info.actions) {
        width = std::max(width, std::strlen(action.what));
    }
    for (const ProgramAction& action : info.actions) {
        out << "  " << action.what << std::string(width - std::strlen(action.what) + 2, ' ')
            << action.does << '\n';
    }
    out << "  The About dialog's OK button, the O key or its close box close it"
        << (info.end == ProgramEnd::AboutClosed ? ", and that ends the program.\n" : ".\n")
        << "\nOptions:\n";
    if (!info.drawsInGivenWindow) {
        out << "  --help     this text\n"
            << "  --version  the release\n";
    } else {
        out << "  --help          this text\n"
            << "  --version       the release\n"
            << "  --root          as a screensaver: draw in the root window, or in the\n"
            << "                  desktop's virtual root (__SWM_VROOT) where it has one\n"
            << "  --window-id ID  as a screensaver: draw in window ID (decimal, or hex after 0x)\n"
            << "  (also with one dash: -root, -window-id ID)\n"
            << "\nAs a screensaver:\n"
            << "  With " << givenWindowVariable
            << " set to a window id, as screensaver managers set it, it draws\n"
            << "  in that window (also with --root). It draws there at the window's size and\n"
            << "  follows its resizes; it maps, moves and resizes nothing, takes no keys and no\n"
            << "  mouse, and opens no About dialog. It ends when the window is destroyed, or\n"
            << "  on SIGTERM.\n";
    }
    out << "\nExit status:\n"
        << "  0  "
        << (info.end == ProgramEnd::AboutClosed ? "the About dialog was closed"
                                                : "the program's window was closed")
        << ", or --help or --version answered"
        << (info.drawsInGivenWindow
                ? ",\n     or as a screensaver its window was destroyed or SIGTERM came\n"
                : "\n")
        << "  1  no X display could be opened, the connection to it was lost, or the answer\n"
        << "     to --help or --version could not be written\n"
        << (info.drawsInGivenWindow ? "  2  a wrong argument, or a window id that names no window\n"
                                    : "  2  a wrong argument\n");
}

// Names the problem, then the usage, on the error stream. Callers return the result directly:
// status 2 and no window.
CommandLineStart Refused(const ProgramInfo& info, std::ostream& err, const std::string& said)
{
    err << info.name << ": " << said << '\n';
    PrintUsage(info, err);
    return {2, std::nullopt};
}

} // namespace

CommandLineStart ReadCommandLine(const ProgramInfo& info, int argc, const char* const* argv,
                                 const char* variableWindow, std::ostream& out, std::ostream& err)
{
    std::optional<GivenWindow> window;
    if (argc >= 2) {
        const std::string argument = argv[1];
        // Answered only when it is the sole argument and spelled with two dashes; "-help" ends up
        // refused below.
        if (argc == 2 && argument == "--help") {
            PrintHelp(info, out);
            return {0, std::nullopt};
        }
        if (argc == 2 && argument == "--version") {
            out << info.name << ' ' << ProgramVersion() << '\n';
            return {0, std::nullopt};
        }
        // The first option and what it takes; an argument after them is the wrong one.
        int taken = argument == "--help" || argument == "--version" ? 1 : 0;
        if (info.drawsInGivenWindow && IsOption(argument, "root")) {
            taken = 1;
            window = GivenWindow{GivenWindow::Kind::Root};
        } else if (info.drawsInGivenWindow && IsOption(argument, "window-id")) {
            if (argc < 3) {
                return Refused(info, err, "'" + argument + "' needs a window id");
            }
            const auto id = WindowIdOf(argv[2]);
            if (!id) {
                return Refused(info, err, "not a window id: '" + std::string(argv[2]) + "'");
            }
            taken = 2;
            window = GivenWindow{GivenWindow::Kind::Id, *id};
        }
        // argv[1 + taken] exists whenever this is true. "foo" takes 0 and names argv[1]; "--help
        // x" and "--root x" take 1 and name argv[2].
        if (!window || argc > 1 + taken) {
            return Refused(info, err, "unexpected argument '" + std::string(argv[1 + taken]) + "'");
        }
        // An explicit id returns before the variable is looked at, so the variable cannot override
        // it.
        if (window->kind == GivenWindow::Kind::Id) {
            return {std::nullopt, window};
        }
    }
    // No argument, or --root: the managers that name their window in the variable pass --root
    // too, and mean that window.
    if (info.drawsInGivenWindow && variableWindow != nullptr && *variableWindow != '\0') {
        const auto id = WindowIdOf(variableWindow);
        if (!id) {
            err << info.name << ": " << givenWindowVariable << " is no window id: '"
                << variableWindow << "'\n";
            return {2, std::nullopt};
        }
        // Replaces the Root choice when --root was given.
        window = GivenWindow{GivenWindow::Kind::Id, *id};
    }
    return {std::nullopt, window};
}

std::optional<int> AnswerCommandLine(const ProgramInfo& info, int argc, const char* const* argv,
                                     std::ostream& out, std::ostream& err)
{
    return ReadCommandLine(info, argc, argv, nullptr, out, err).status;
}

int GiveCommandLineAnswer(const ProgramInfo& info, int status, const std::string& said,
                          const std::string& refused)
{
    // The flush is part of the test because fwrite may only fill the buffer, and a full disk then
    // shows up at fflush. An empty text passes the length comparison with 0 == 0.
    const bool told =
        std::fwrite(said.data(), 1, said.size(), stdout) == said.size() && std::fflush(stdout) == 0;
    if (!told) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", info.name,
                     std::strerror(errno));
        return 1;
    }
    std::fwrite(refused.data(), 1, refused.size(), stderr);
    return status;
}

const char* ProgramVersion() { return ZORV_VERSION; }
