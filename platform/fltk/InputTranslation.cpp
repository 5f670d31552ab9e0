#include "platform/fltk/InputTranslation.h"

#include <FL/Fl.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include "common/window/Platform.h"
#include "platform/rules/KeyCodes.h"

namespace {

// The dead keys' keysyms run from XK_dead_grave to here (the last of them,
// XK_dead_longsolidusoverlay).
constexpr KeySym deadKeysEnd = 0xfe93;

struct BitOf {
    int toolkit;
    int form;
};

constexpr BitOf buttonBits[] = {
    {FL_LEFT_MOUSE, LeftButton}, {FL_RIGHT_MOUSE, RightButton}, {FL_MIDDLE_MOUSE, MiddleButton}};
constexpr BitOf heldBits[] = {
    {FL_BUTTON1, LeftButton}, {FL_BUTTON3, RightButton}, {FL_BUTTON2, MiddleButton}};
constexpr BitOf shiftBits[] = {{FL_SHIFT, ShiftKey}, {FL_CTRL, CtrlKey}, {FL_ALT, AltKey}};

int FromState(const BitOf (&table)[3])
{
    int bits = 0;
    for (const BitOf& entry : table) {
        if (Fl::event_state(entry.toolkit)) {
            bits |= entry.form;
        }
    }
    return bits;
}

} // namespace

int ButtonBit(int toolkitButton)
{
    for (const BitOf& entry : buttonBits) {
        if (entry.toolkit == toolkitButton) {
            return entry.form;
        }
    }
    return 0;
}

int HeldButtons() { return FromState(heldBits); }

int ShiftBits() { return FromState(shiftBits); }

bool AltHeld() { return Fl::event_state(FL_ALT) != 0; }

int PressedKeyCode() { return KeyCodeFromKeySymbol(static_cast<unsigned>(Fl::event_key())); }

int TypedCharacter()
{
    KeySym symbol = NoSymbol;
    if (fl_xevent != nullptr && fl_xevent->type == KeyPress) {
        XKeyEvent key = fl_xevent->xkey;
        char ignored[8];
        XLookupString(&key, ignored, sizeof ignored, &symbol, nullptr);
    }
    // A dead key alone types nothing yet, though the toolkit and the keysym library both
    // give it the character it adds to the next key.
    if (symbol >= XK_dead_grave && symbol <= deadKeysEnd) {
        return -1;
    }
    unsigned character = 0;
    if (Fl::event_length() > 0) {
        const char* text = Fl::event_text();
        int length = 0;
        character = fl_utf8decode(text, text + Fl::event_length(), &length);
    } else {
        // Without an input method (DisplayConnection) the toolkit gives text for the Latin
        // keysyms only; any other that stands for a character (Cyrillic, Greek, the euro)
        // types it all the same, in every locale.
        character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(symbol));
    }
    if (character == 0) {
        return -1;
    }
    return static_cast<int>(character & 0xFFFFu);
}
