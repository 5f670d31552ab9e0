#pragma once

#include "platform/fltk/XTypes.h"

// The program's connection to the X server, and what happens when there is none.

// Opens the display named by the environment, for the user's locale. Without one: a line
// on standard error that names the program and the display, and nullptr. A request the
// server refuses (a window another client destroyed) is reported on standard error and
// the program goes on.
_XDisplay* OpenDisplay(const char* programName);

// From now on, losing the server (it was killed, the connection broke) writes one line on
// standard error and ends the process with status 1 at once. Call it after the toolkit
// opened the display: the toolkit installs its own handler there.
void EndProcessWhenDisplayIsLost(const char* programName, _XDisplay* display);
