#pragma once

// Keys: the keyboard of an xcb connection, through the keyboard extension and xkbcommon. It
// owns the keymap and the state read from the server; for a key event its keysym, its layout
// group, the text it types, the Latin letter at its place (for access keys under a layout
// that types no Latin letters) and the held modifiers as the forms want them; the extension's
// state, map and new-keyboard notifies, so that a layout switched while the program runs
// (by the user's group key or by another client's new keymap) is followed; and a held key's
// repeats as presses alone, asked of the server, with the rule for a server that refuses.
//
// It waits for no reply at the start. The extension's presence is asked with the start's
// first batch; once the start's extensions are in, UseExtension, the core keyboard's device,
// the repeats without releases and the events are asked together, unanswered:
//
//     PrefetchKeyboardExtension(connection);                 // with the start's first batch
//     ...                                                    // the start's extensions are in
//     Keyboard keyboard(connection, AskKeyboard(connection));
//     ...
//     if (keyboard.TakeEvent(*event)) continue;              // the extension's own events
//     KeyInput key = keyboard.Translate(*press);             // a KeyPress or KeyRelease
//
// The keymap is loaded at the first key, not at the start: the library asks for it in
// requests of its own and waits for them (two blocking waits over the keymap's parts and
// then the names of its atoms, measured on the wire), and a start that must show its window
// soon should not pay for a keyboard no one has touched yet. A new keymap from the server is
// loaded again at the next key in the same way, once however many notifies announced it.
// Each key is read with the modifiers and group its own event carries, so that a key is
// typed as it was pressed even where the state notifies that follow it are read first.
//
// Without the extension (a connection the server holds untrusted sees none, nor does a
// server built without it) the keys are read from the core keymap by the protocol's rules:
// its keysyms and modifier mapping are asked with the start's batch and taken at the first
// key, and asked again at the next key after a MappingNotify, both with one wait.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Sends the extension's QueryExtension without waiting: its answer comes with the start's
// other replies, and libxcb keeps it for AskKeyboard.
void PrefetchKeyboardExtension(xcb_connection_t* connection);

// The keyboard's requests asked at the start, not yet answered.
struct KeyboardQuery {
    bool present = false; // the server has the extension
    std::uint8_t firstEvent = 0;
    unsigned int useExtension = 0; // the requests' sequence numbers (their cookies)
    unsigned int deviceInfo = 0;
    unsigned int repeats = 0;
    // Without the extension: the core keymap's keysyms and modifier mapping.
    unsigned int coreKeysyms = 0;
    unsigned int coreModifiers = 0;
};

// Reads the extension's presence (prefetched) and, where it is there, asks to use it, the
// core keyboard's device, presses without releases for held keys, and the notifies of the
// keyboard's state and map; where it is not, the core keymap: sent, without waiting for any.
KeyboardQuery AskKeyboard(xcb_connection_t* connection);

// A key as the forms and widgets want it, from the extension's keymap or, without it, the
// core one (where the group is 1 while the mode switch is held).
struct KeyInput {
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;
    std::uint32_t group = 0; // the layout it was read in, from 0
    std::string text;        // the UTF-8 it types; empty for none (arrows, Shift, a dead key)
    char latin = 0;          // the Latin letter at its place, lower case; 0 for none
    int modifiers = 0;       // ShiftKey, CtrlKey and AltKey of common/window/Platform.h
};

class Keyboard {
public:
    Keyboard(xcb_connection_t* connection, KeyboardQuery query);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Whether the event is the keyboard extension's, or a MappingNotify of the keyboard read
    // without it; it is taken if so (a state followed, a new keymap noted).
    bool TakeEvent(const xcb_generic_event_t& event);

    // A KeyPress or KeyRelease (the same layout); loads the keymap where it has none.
    KeyInput Translate(const xcb_key_press_event_t& key);

    // The layout the keyboard is in now, as the state notifies tell; 0 before the first.
    std::uint32_t ActiveGroup() const { return activeGroup_; }

    // Whether the server sends a release before each repeated press of a held key (it has no
    // extension, or refused presses alone): then the loop looks at the event after each
    // release. The answer is taken the first time this is asked.
    bool RepeatsComeWithReleases();

    // Whether the release is a repeat's, by the event that followed it (nullptr: none came
    // within kRepeatsPressWithin of platform/rules/KeyRepeat.h).
    static bool IsRepeatsRelease(const xcb_key_release_event_t& release,
                                 const xcb_generic_event_t* next);

private:
    struct Context;
    void TakeStartReplies();
    bool LoadKeymap();
    char LatinLetterOf(xkb_keycode_t key) const;
    bool CoreKeymapInUse();
    bool LoadCoreKeymap();
    KeyInput TranslateCore(const xcb_key_press_event_t& key);

    xcb_connection_t* connection_;
    KeyboardQuery query_;
    bool startRepliesTaken_ = false;
    bool usable_ = false;
    std::int32_t device_ = -1;
    bool keymapStale_ = true;
    bool coreKeymapStale_ = false; // a MappingNotify since the core keymap was read
    std::optional<bool> repeatsWithReleases_;
    std::uint32_t activeGroup_ = 0;
    std::unique_ptr<Context> context_;
};
