#pragma once

#include "platform/x11/XTypes.h"

// Over a network every reply waited for costs the whole way there and back, and the toolkit
// waits for each of its own in turn: the extensions, the screens and the window manager's
// check as the display opens, and for many events a property or the window's place read back
// as it handles the event (bench/RESULTS.md, change 12). The layer sends those requests here
// ahead, all together, as soon as what they need is known, and the toolkit's calls take their
// replies from here: one round trip for a whole batch instead of one each.
//
// The toolkit's calls reach this through Xlib's names, which the program defines in front of
// Xlib's own (RepliesAhead.cpp): a call that matches a request asked ahead takes its reply;
// any other goes on to Xlib as before. A reply is what the server answered to the same
// request sent a moment earlier, in the same turn of the loop; none is kept beyond it, except
// the extensions' codes, which a connection keeps for its life.
namespace RepliesAhead {

// As the display opens, before the first atoms are interned: the extensions' codes and the
// pointer, answered in the atoms' round trip.
void AskAtStart(_XDisplay* display);
// Once the atoms are interned: the screens and the window manager's check window.
void AskWithAtoms(_XDisplay* display);

// For each event before the toolkit and the layer handle it: whatever their handling of it,
// and of every event queued behind it, reads back from the server, for the windows
// isProgramWindow names (the program's top-level windows).
void AskForEvent(_XDisplay* display, const _XEvent& event,
                 bool (*isProgramWindow)(XResourceId window));

// At the end of each turn of the loop: the replies not taken are dropped, so that nothing
// answered before a later event is taken for an answer after it.
void EndTurn();

} // namespace RepliesAhead
