#pragma once

#include "platform/x11/XTypes.h"

// Opens the display named by the environment, for the user's locale, and returns it.
// - No display: a line on standard error that names the program and the display, and
//   nullptr.
// - The server lost later (killed, the connection broken): one line on standard error and
//   the process ends at once with status 1.
// - A request the server refuses (on a window another client destroyed) is reported on
//   standard error, once for each kind of error and request, and the program goes on.
_XDisplay* OpenDisplay(const char* programName);

// Opens the display as above and hands it to the toolkit, with the start-up work the
// toolkit would otherwise do slowly done quickly. The name is the windows' class; where the
// program's windows show text, the fonts' configuration is read meanwhile. False when there
// is no display.
bool OpenToolkitDisplay(const char* programName, bool windowsShowText = false);
