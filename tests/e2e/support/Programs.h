#pragma once

// The five programs under test, one row each, and the About dialog they all share.

#include <gtest/gtest.h>

#include <ostream>
#include <source_location>
#include <string>
#include <vector>

#include "harness/ScreenReader.h"

namespace e2e {

enum class ProgramKind { Menu, Display };

struct Program {
    const char* name;        // the executable, and the name in its error messages
    const char* path;        // from the build
    const char* mainCaption; // the main window's caption, as the window manager sees it
    ProgramKind kind;
    Rgb background; // where the main window's picture shows nothing yet
};

const std::vector<Program>& AllPrograms();
std::vector<Program> ProgramsOfKind(ProgramKind kind);
const Program& ProgramNamed(const std::string& name);
// For GoogleTest's parameter names and messages.
std::string ProgramTestName(const ::testing::TestParamInfo<Program>& info);
void PrintTo(const Program& program, std::ostream* out);

// Waits for the About dialog to be shown; returns it.
XWindow WaitForAbout(const VirtualDisplay& display,
                     std::source_location where = std::source_location::current());
// The centre of the About dialog's OK button, in its client area.
Point AboutOkCentre(const VirtualDisplay& display, XWindow dialog);
// Waits for the About dialog and clicks its OK button, where the dialog is now, as a user would.
void PressAboutOk(const VirtualDisplay& display,
                  std::source_location where = std::source_location::current());

} // namespace e2e
