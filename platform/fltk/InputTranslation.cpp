#include "platform/fltk/InputTranslation.h"

#include <FL/Fl.H>
#include <FL/fl_utf8.h>

#include "common/window/Platform.h"
#include "platform/rules/KeyCodes.h"

namespace {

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
    if (Fl::event_length() <= 0) {
        return -1;
    }
    const char* text = Fl::event_text();
    int length = 0;
    const unsigned character = fl_utf8decode(text, text + Fl::event_length(), &length);
    return static_cast<int>(character & 0xFFFFu);
}
