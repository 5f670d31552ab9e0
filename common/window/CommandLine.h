#pragma once

#include <iosfwd>
#include <optional>
#include <span>

// What a program says about itself: its name (also its window class), what it does, the keys
// and mouse actions it answers, what ends it, and its windows' icon. Each program keeps its
// own table beside its main form; the wording around it is shared.
struct ProgramAction {
    const char* what; // "Alt+L (Clear)"
    const char* does; // "erases the picture."
};

enum class ProgramEnd { LastWindowClosed, AboutClosed };

struct ProgramInfo {
    const char* name;
    const char* summary;
    std::span<const ProgramAction> actions;
    ProgramEnd end;
    const char* warning = nullptr; // what a user should know before starting it
    // For each size, its width and height, then its pixels row by row as 0xAARRGGBB: the
    // layout of the window property desktops read. Made by the build from the menu icon.
    std::span<const unsigned long> icon = {};
};

// The programs take no arguments but --help and --version. Answers those on `out` with
// status 0 (the caller writes them out, and ends with status 1 where it cannot); any other
// argument is named on `err`, followed by the usage, with status 2. nullopt when there is no
// argument and the program should start.
std::optional<int> AnswerCommandLine(const ProgramInfo& info, int argc, const char* const* argv,
                                     std::ostream& out, std::ostream& err);

// The project's release, as the package and the manual pages give it.
const char* ProgramVersion();
