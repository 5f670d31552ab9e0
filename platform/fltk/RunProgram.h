#pragma once

#include "common/window/Program.h"

// Starts a program on the window system: opens the display (one line on standard error and
// status 1 when there is none), shows the main form, runs the event loop until no form is
// open, and returns the exit status. The name is the program's window class.
int RunProgram(const char* name, void (*showMainForm)());

template <class MainForm>
int RunProgram(const char* name)
{
    return RunProgram(name, [] { ShowForm<MainForm>(); });
}
