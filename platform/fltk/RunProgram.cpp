#include "platform/fltk/RunProgram.h"

#include <sstream>

#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FltkPlatform.h"
#include "platform/fltk/FontConfiguration.h"
#include "platform/x11/WindowManagerHints.h"

int RunProgram(const char* name, void (*showMainForm)(), bool mainWindowShowsText)
{
    if (!OpenToolkitDisplay(name, mainWindowShowsText)) {
        return 1;
    }

    FltkPlatform platform;
    Program program(platform);
    showMainForm();
    program.Run();
    return 0;
}

int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*showMainForm)(),
               const FormDesign& mainDesign)
{
    // Answered through C's streams, and only when there is something to answer: the standard
    // C++ streams, or the first stream made, would set up the C++ locale at every start.
    if (argc > 1) {
        std::ostringstream out;
        std::ostringstream err;
        if (const auto answered = AnswerCommandLine(info, argc, argv, out, err)) {
            return GiveCommandLineAnswer(info, *answered, out.str(), err.str());
        }
    }
    UseWindowIcon(info.icon);
    return RunProgram(info.name, showMainForm, ShowsText(mainDesign));
}
