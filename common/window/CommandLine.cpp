#include "common/window/CommandLine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>

namespace {

void PrintUsage(const ProgramInfo& info, std::ostream& to)
{
    to << "usage: " << info.name << " [--help | --version]\n";
}

void PrintHelp(const ProgramInfo& info, std::ostream& out)
{
    PrintUsage(info, out);
    out << info.name << ": " << info.summary << ".\n";
    if (info.warning != nullptr) {
        out << "Warning: " << info.warning << ".\n";
    }
    out << "It needs an X display (DISPLAY) and reads and writes no files.\n\n"
        << "Keys and mouse:\n";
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
        << "\nOptions:\n"
        << "  --help     this text\n"
        << "  --version  the release\n"
        << "\nExit status:\n"
        << "  0  "
        << (info.end == ProgramEnd::AboutClosed ? "the About dialog was closed"
                                                : "the program's window was closed")
        << ", or --help or --version answered\n"
        << "  1  no X display could be opened, the connection to it was lost, or the answer\n"
        << "     to --help or --version could not be written\n"
        << "  2  a wrong argument\n";
}

} // namespace

std::optional<int> AnswerCommandLine(const ProgramInfo& info, int argc, const char* const* argv,
                                     std::ostream& out, std::ostream& err)
{
    if (argc < 2) {
        return std::nullopt;
    }
    const std::string argument = argv[1];
    if (argc == 2 && argument == "--help") {
        PrintHelp(info, out);
        return 0;
    }
    if (argc == 2 && argument == "--version") {
        out << info.name << ' ' << ProgramVersion() << '\n';
        return 0;
    }
    // With two or more arguments, the first that is not a known option alone is the wrong one.
    const bool known = argument == "--help" || argument == "--version";
    err << info.name << ": unexpected argument '" << (known ? argv[2] : argv[1]) << "'\n";
    PrintUsage(info, err);
    return 2;
}

const char* ProgramVersion() { return ZORV_VERSION; }
