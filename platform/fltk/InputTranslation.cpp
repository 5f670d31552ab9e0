#include "platform/fltk/InputTranslation.h"

#include <FL/Fl.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
// The keyboard extension's header names struct members for a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "common/window/Platform.h"
#include "platform/rules/KeyCodes.h"
#include "platform/rules/KeyRepeat.h"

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

// The server's answer to the request for repeats without releases, until it is read.
struct RepeatsAsked {
    xcb_connection_t* connection = nullptr;
    xcb_xkb_per_client_flags_cookie_t cookie{};
};
RepeatsAsked repeatsAsked;

bool ServerSendsRepeatsReleases()
{
    static const bool sends = [] {
        if (repeatsAsked.connection == nullptr) {
            return true; // a server without the keyboard extension
        }
        constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        // An error (a connection on which Xlib left the extension unused) comes here, not to
        // the error handler.
        xcb_generic_error_t* error = nullptr;
        xcb_xkb_per_client_flags_reply_t* reply =
            xcb_xkb_per_client_flags_reply(repeatsAsked.connection, repeatsAsked.cookie, &error);
        const bool granted = reply != nullptr && (reply->value & detectable) != 0;
        std::free(reply);
        std::free(error);
        return !granted;
    }();
    return sends;
}

// Whether another event comes within `wait`, reading what the server sends meanwhile.
bool EventWithin(Display* display, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + wait;
    for (;;) {
        if (XEventsQueued(display, QueuedAfterReading) > 0) {
            return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        // A reply read meanwhile is no event: the wait goes on until its end.
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
    }
}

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

void LookUpKeyboardExtension(Display* display)
{
    xcb_prefetch_extension_data(XGetXCBConnection(display), &xcb_xkb_id);
}

void AskForRepeatsWithoutReleases(Display* display)
{
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (extension == nullptr || !extension->present) {
        return;
    }
    constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    repeatsAsked = {connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                         detectable, detectable, 0, 0, 0)};
}

int DropRepeatsRelease(void* xevent, void*)
{
    const XEvent& event = *static_cast<const XEvent*>(xevent);
    if (event.type != KeyRelease || !ServerSendsRepeatsReleases()) {
        return 0;
    }
    // The repeat's press follows its release at once, though not always in the same read.
    Display* display = event.xkey.display;
    if (!EventWithin(display, kRepeatsPressWithin)) {
        return 0;
    }
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type != KeyPress) {
        return 0;
    }
    return IsRepeatsRelease({false, event.xkey.keycode, event.xkey.time},
                            {true, next.xkey.keycode, next.xkey.time})
               ? 1
               : 0;
}
