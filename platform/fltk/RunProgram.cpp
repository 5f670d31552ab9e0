#include "platform/fltk/RunProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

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
            const std::string said = out.str();
            const std::string refused = err.str();
            // Flushed here, not at exit, so that a full disk or a closed output is told: an
            // answer lost without a word would pass for one given.
            const bool told = std::fwrite(said.data(), 1, said.size(), stdout) == said.size() &&
                              std::fflush(stdout) == 0;
            if (!told) {
                std::fprintf(stderr, "%s: cannot write to standard output: %s\n", info.name,
                             std::strerror(errno));
                return 1;
            }
            std::fwrite(refused.data(), 1, refused.size(), stderr);
            return *answered;
        }
    }
    UseWindowIcon(info.icon);
    return RunProgram(info.name, showMainForm, ShowsText(mainDesign));
}
