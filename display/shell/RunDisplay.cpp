/*
 * Picks the way a display starts: a plain start goes straight to RunProgram, anything else through
 * ReadCommandLine, whose result selects an answer, a given window or the normal start.
 */
#include "display/shell/RunDisplay.h"

#include <cstdlib>
#include <sstream>

#include "platform/fltk/RunProgram.h"
#include "platform/xcb/RunInGivenWindow.h"

int RunDisplay(const ProgramInfo& info, int argc, char** argv, void (*showMainForm)(),
               const FormDesign& mainDesign)
{
    const char* variable = std::getenv(givenWindowVariable);
    // An empty variable counts as unset, so it alone does not lead to the command-line path.
    if (argc < 2 && (variable == nullptr || *variable == '\0')) {
        // No stream made: the C++ locale stays unset at the plain start, as today's.
        return RunProgram(info, argc, argv, showMainForm, mainDesign);
    }
    std::ostringstream out;
    std::ostringstream err;
    const CommandLineStart start = ReadCommandLine(info, argc, argv, variable, out, err);
    // Tested before the window, so a start with a status returns without running the form.
    if (start.status) {
        return GiveCommandLineAnswer(info, *start.status, out.str(), err.str());
    }
    if (start.window) {
        return RunInGivenWindow(info, *start.window, showMainForm);
    }
    return RunProgram(info, argc, argv, showMainForm, mainDesign);
}
