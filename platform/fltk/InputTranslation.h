#pragma once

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
