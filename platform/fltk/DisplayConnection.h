#pragma once

#include "platform/x11/XTypes.h"

// Opens the display named by the environment, for the user's locale, and returns it.
// - No display: a line on standard error that names the program and the display, and
//   nullptr.
// - The server lost later (killed, the connection broken): one line on standard error and
//   the process ends at once with status 1.
// - A request the server refuses is reported on standard error, once for each kind of error
//   and request, and the program goes on; except those on a window of the program that
//   another client destroyed (see WindowShown), which are no error of the program's.
_XDisplay* OpenDisplay(const char* programName);

// The program's windows from when they are made until the program closes them. One of these
// that the server finds missing was destroyed by another client: the toolkit closes it as if
// by its close box, and what the program asked of it in the meantime, or as it closes it, is
// refused without a word.
void WindowShown(XResourceId window);
void WindowClosing(XResourceId window);

// Opens the display as above and hands it to the toolkit, with the start-up work the
// toolkit would otherwise do slowly done quickly. The name is the windows' class; where the
// program's windows show text, the fonts' configuration is read meanwhile. False when there
// is no display.
bool OpenToolkitDisplay(const char* programName, bool windowsShowText = false);
