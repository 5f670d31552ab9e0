#pragma once

#include "common/window/CommandLine.h"
#include "common/window/Program.h"

// Starts a display in the window a screensaver manager gave it, on the new X layer: opens the
// display (one line on standard error and status 1 when there is none), finds the window (one
// line naming it and status 2 when it does not exist, before anything is drawn), shows the main
// form there and runs the loop. Ends with status 0 when the window is destroyed or SIGTERM
// comes; a lost display ends it with status 1.
int RunInGivenWindow(const ProgramInfo& info, GivenWindow window, void (*showMainForm)());
