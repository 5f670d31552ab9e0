#include "platform/fltk/KeyRouting.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/fltk/MenuTable.h"
#include "platform/rules/KeyCodes.h"

namespace {

// The Latin letter of a key: the first one its layouts' groups give it unshifted, else the
// letter at its place on a US keyboard (a layout with no Latin group at all).
char LatinLetterOf(unsigned keycode)
{
    for (int group = 0; group < XkbNumKbdGroups; ++group) {
        const KeySym symbol =
            XkbKeycodeToKeysym(fl_display, static_cast<KeyCode>(keycode), group, 0);
        if (symbol >= XK_a && symbol <= XK_z) {
            return static_cast<char>(symbol);
        }
        if (symbol >= XK_A && symbol <= XK_Z) {
            return static_cast<char>(symbol - XK_A + XK_a);
        }
    }
    char letter = 0;
    if (XkbDescPtr keyboard = XkbGetMap(fl_display, 0, XkbUseCoreKbd)) {
        if (XkbGetNames(fl_display, XkbKeyNamesMask, keyboard) == Success &&
            keyboard->names != nullptr && keyboard->names->keys != nullptr &&
            keycode >= keyboard->min_key_code && keycode <= keyboard->max_key_code) {
            const char* name = keyboard->names->keys[keycode].name;
            letter = LatinLetterAtKey({name, strnlen(name, XkbKeyNameLength)});
        }
        XkbFreeKeyboard(keyboard, 0, True);
    }
    return letter;
}

// The toolkit offers a shortcut that nothing in the focused window took to the widget under
// the mouse, in whatever window that is. So while a key is handled the mouse is over nothing,
// as far as the toolkit knows, unless it is over the key's own window. An open dropdown's own
// loop has the keys wherever the mouse is.
void ForgetPointerOverOtherWindows(Fl_Window* keyWindow)
{
    Fl_Widget* below = Fl::belowmouse();
    if (Fl::grab() == nullptr && below != nullptr && below->top_window() != keyWindow) {
        Fl::belowmouse_ = nullptr; // no leave event: the pointer did not move
    }
}

// A key pressed: to the focused widget, then as a shortcut to its window. What nothing took
// is offered again as the key's Latin letter, to the same window.
int HandleKeyDown(Fl_Window* window)
{
    ForgetPointerOverOtherWindows(window);
    if (Fl::handle_(FL_KEYDOWN, window) != 0) {
        return 1;
    }
    if (fl_xevent == nullptr || fl_xevent->type != KeyPress) {
        return 0;
    }
    const char latin = LatinLetterOf(fl_xevent->xkey.keycode);
    const char* typed = Fl::event_text();
    if (latin == 0 || (Fl::event_length() == 1 && (typed[0] | 0x20) == latin)) {
        return 0; // the layout typed this letter already
    }
    // As the toolkit tries a letter, in both cases: access keys are written either way.
    char text[2] = {latin, '\0'};
    char* const savedText = Fl::e_text;
    const int savedLength = Fl::e_length;
    const int savedKey = Fl::e_keysym;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::e_keysym = latin;
    int handled = 0;
    for (const char letter : {latin, static_cast<char>(latin - 'a' + 'A')}) {
        text[0] = letter;
        ForgetPointerOverOtherWindows(window);
        handled = Fl::handle_(FL_SHORTCUT, window);
        if (handled != 0) {
            break;
        }
    }
    Fl::e_text = savedText;
    Fl::e_length = savedLength;
    Fl::e_keysym = savedKey;
    return handled;
}

// A key that types a character and is no command (Alt, Ctrl, the logo key not held), other than
// the ones that act on a dropdown's highlight (Return, Space, Tab, Backspace, Escape).
bool TypesPlainCharacter()
{
    if (Fl::event_state(FL_ALT | FL_CTRL | FL_META) != 0 || Fl::event_length() == 0) {
        return false;
    }
    const auto first = static_cast<unsigned char>(Fl::event_text()[0]);
    return first > ' ' && first != 0x7F;
}

int Dispatch(int event, Fl_Window* window)
{
    if (event == FL_KEYDOWN && window != nullptr) {
        // An open dropdown's loop has the keys: a plain letter is for its items alone.
        std::optional<MenuTable::BarEntriesAsleep> dropdownOnly;
        if (Fl::grab() != nullptr && TypesPlainCharacter()) {
            dropdownOnly.emplace();
        }
        return HandleKeyDown(window);
    }
    return Fl::handle_(event, window);
}

} // namespace

void RouteKeysAsDesktopsDo() { Fl::event_dispatch(&Dispatch); }
