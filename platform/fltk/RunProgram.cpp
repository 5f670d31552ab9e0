#include "platform/fltk/RunProgram.h"

#include <iostream>

#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FltkPlatform.h"
#include "platform/x11/WindowManagerHints.h"

int RunProgram(const char* name, void (*showMainForm)())
{
    if (!OpenToolkitDisplay(name)) {
        return 1;
    }

    FltkPlatform platform;
    Program program(platform);
    showMainForm();
    program.Run();
    return 0;
}

int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*showMainForm)())
{
    if (const auto answered = AnswerCommandLine(info, argc, argv, std::cout, std::cerr)) {
        std::cout.flush();
        return *answered;
    }
    UseWindowIcon(info.icon);
    return RunProgram(info.name, showMainForm);
}
