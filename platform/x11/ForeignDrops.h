#pragma once

#include "platform/x11/XTypes.h"

// The programs take no drops. The toolkit offers every window it makes as a drop target and
// answers any drag-and-drop message sent to it, replying to the window the message names:
// another client naming a window that does not exist would have each reply refused.

// Stops offering the window as a drop target.
void RefuseDrops(_XDisplay* display, XResourceId window);

// Whether the event is a drag-and-drop message from another client, to be ignored.
bool IsDropMessage(_XDisplay* display, const _XEvent& event);
