#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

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
    // Whether it also draws, as a screensaver, into a window a screensaver manager gives it.
    bool drawsInGivenWindow = false;
};

// The window a screensaver manager gives a display to draw into: a window by its id, or the
// root of the screen (the virtual root where a desktop names one).
struct GivenWindow {
    enum class Kind { Id, Root };
    Kind kind = Kind::Id;
    std::uint32_t id = 0; // Kind::Id's

    friend bool operator==(const GivenWindow&, const GivenWindow&) = default;
};

// The environment variable screensaver managers name their window in.
inline constexpr const char* givenWindowVariable = "XSCREENSAVER_WINDOW";

// The programs take no arguments but --help and --version (and the displays the options of
// ReadCommandLine, whose window this does not give). Answers those on `out` with
// status 0 (the caller writes them out, and ends with status 1 where it cannot); any other
// argument is named on `err`, followed by the usage, with status 2. nullopt when there is no
// argument and the program should start.
std::optional<int> AnswerCommandLine(const ProgramInfo& info, int argc, const char* const* argv,
                                     std::ostream& out, std::ostream& err);

// What a program's command line says: an answer to give and its status, or the program to
// start, in a window given to it where a display is told one.
struct CommandLineStart {
    std::optional<int> status;
    std::optional<GivenWindow> window;
};

// AnswerCommandLine, and for a program that draws in a given window its options too, each
// also with one dash: --window-id ID (decimal, or hex after 0x) and --root (the root, or where
// `variableWindow`, the environment's XSCREENSAVER_WINDOW, is set, its window: the managers
// that set it pass --root too); with no argument, `variableWindow` where it is set. A window
// id that is not one is named on `err`, status 2.
CommandLineStart ReadCommandLine(const ProgramInfo& info, int argc, const char* const* argv,
                                 const char* variableWindow, std::ostream& out, std::ostream& err);

// Writes an answer through C's streams: `said` on standard output, flushed so that a full disk
// or a closed output is told (one line on standard error, status 1), then `refused` on
// standard error; the status to end with.
int GiveCommandLineAnswer(const ProgramInfo& info, int status, const std::string& said,
                          const std::string& refused);

// The project's release, as the package and the manual pages give it.
const char* ProgramVersion();
