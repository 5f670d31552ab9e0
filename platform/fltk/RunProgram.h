#pragma once

#include "common/window/CommandLine.h"
#include "common/window/Program.h"

// Starts a program on the window system: opens the display (one line on standard error and
// status 1 when there is none), shows the main form, runs the event loop until no form is
// open, and returns the exit status. The name is the program's window class.
int RunProgram(const char* name, void (*showMainForm)(), bool mainWindowShowsText = false);

// The same for one of the five programs, after its command line: --help and --version are
// answered, and a wrong argument refused, before the display is opened. The main form's
// design tells whether its window shows text.
int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*showMainForm)(),
               const FormDesign& mainDesign);

template <class MainForm>
int RunProgram(const ProgramInfo& info, int argc, char** argv)
{
    return RunProgram(
        info, argc, argv, [] { ShowForm<MainForm>(); }, MainForm{}.Design());
}
