#pragma once

#include "platform/x11/XTypes.h"

// The toolkit's view of the current event, as the form's events carry it.

// The bit of the button that went down or up (left 1, right 2, middle 4), 0 for others.
int ButtonBit(int toolkitButton);
// The buttons held now, as bits.
int HeldButtons();
// Shift 1, Ctrl 2, Alt 4.
int ShiftBits();
bool AltHeld();
// The key code of the key that went down or up.
int PressedKeyCode();
// The character the key produced, or -1 when it produced none.
int TypedCharacter();

// A held key's repeats, as the forms see them: presses, and one release when the key goes up.
// Asked of the server in two steps with no wait between, so that the start waits for no
// reply of its own: first, before a round trip of the start, the keyboard extension...
void LookUpKeyboardExtension(_XDisplay* display);
// ...then, after it, the repeats without releases on this connection. The answer is read when
// the first key goes up.
void AskForRepeatsWithoutReleases(_XDisplay* display);
// Seeing every event first (a system handler): where the server sends a release before each
// repeated press all the same, that release is kept from the toolkit.
int DropRepeatsRelease(void* xevent, void*);
