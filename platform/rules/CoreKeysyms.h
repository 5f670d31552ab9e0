#pragma once

#include <cstdint>
#include <span>

// The core protocol's rules for the keysym a key gives, from its row of the core keymap (the
// keysyms of one keycode, as GetKeyboardMapping lists them), for a server whose keyboard is
// read without the keyboard extension.

// What the held modifiers mean to the rules, read against the modifier mapping.
struct CoreKeyState {
    bool shift = false;
    bool lock = false;       // the Lock modifier held
    bool lockIsCaps = false; // Lock's keys carry Caps_Lock: letters only, else Shift_Lock
    bool lockIsShift = false;
    bool numLock = false;
    bool modeSwitch = false; // a modifier whose keys carry Mode_switch: the second group
};

namespace core_keysyms {
constexpr std::uint32_t kNoSymbol = 0;
inline bool IsKeypad(std::uint32_t keysym)
{
    return (keysym >= 0xFF80 && keysym <= 0xFFBD) ||
           (keysym >= 0x11000000 && keysym <= 0x1100FFFF);
}
} // namespace core_keysyms

// The keysym at `row` for `state`. `lower` and `upper` give a keysym's other case (itself for
// one without case).
template <class LowerCase, class UpperCase>
std::uint32_t CoreKeysym(std::span<const std::uint32_t> row, const CoreKeyState& state,
                         LowerCase lower, UpperCase upper)
{
    using core_keysyms::kNoSymbol;
    std::size_t used = row.size();
    while (used > 0 && row[used - 1] == kNoSymbol) {
        --used;
    }
    // A short row stands for the full two groups: K as K NoSymbol K NoSymbol, K1 K2 as
    // K1 K2 K1 K2, K1 K2 K3 as K1 K2 K3 NoSymbol.
    std::uint32_t groups[4] = {kNoSymbol, kNoSymbol, kNoSymbol, kNoSymbol};
    for (std::size_t i = 0; i < 4 && i < used; ++i) {
        groups[i] = row[i];
    }
    if (used == 1) {
        groups[2] = groups[0];
    } else if (used == 2) {
        groups[2] = groups[0];
        groups[3] = groups[1];
    }
    const std::size_t first = state.modeSwitch ? 2 : 0;
    std::uint32_t unshifted = groups[first];
    std::uint32_t shifted = groups[first + 1];
    // A group of one keysym: a letter stands for both its cases, anything else for itself.
    if (shifted == kNoSymbol) {
        const std::uint32_t small = lower(unshifted);
        const std::uint32_t capital = upper(unshifted);
        if (small != capital) {
            unshifted = small;
            shifted = capital;
        } else {
            shifted = unshifted;
        }
    }
    const auto capitalOf = [&](std::uint32_t keysym) {
        return lower(keysym) == keysym && upper(keysym) != keysym ? upper(keysym) : keysym;
    };
    const bool shiftLock = state.lock && !state.lockIsCaps && state.lockIsShift;
    const bool capsLock = state.lock && state.lockIsCaps;
    if (state.numLock && core_keysyms::IsKeypad(shifted)) {
        return state.shift || shiftLock ? unshifted : shifted;
    }
    if (!state.shift && !capsLock && !shiftLock) {
        return unshifted;
    }
    if (!state.shift && capsLock) {
        return capitalOf(unshifted);
    }
    if (state.shift && capsLock) {
        return capitalOf(shifted);
    }
    return shifted;
}

// The character Ctrl makes of an ASCII one, as terminals have it: Ctrl+A is 1, Ctrl+Space 0.
inline char ControlCharacter(char typed)
{
    if ((typed >= '@' && typed < '\177') || typed == ' ') {
        return static_cast<char>(typed & 0x1F);
    }
    if (typed == '2') {
        return '\0';
    }
    if (typed >= '3' && typed <= '7') {
        return static_cast<char>(typed - ('3' - '\033'));
    }
    if (typed == '8') {
        return '\177';
    }
    if (typed == '/') {
        return '_' & 0x1F;
    }
    return typed;
}

// The Latin letter a key carries on a US keyboard, by its keycode on a server whose keycodes
// are the evdev driver's (the kernel's key codes plus 8, as today's servers have them); 0 for
// keys that carry no letter there.
inline char LatinLetterAtEvdevKeycode(unsigned keycode)
{
    struct Row {
        unsigned first;
        const char* letters;
        unsigned count;
    };
    constexpr Row rows[] = {{24, "qwertyuiop", 10}, {38, "asdfghjkl", 9}, {52, "zxcvbnm", 7}};
    for (const Row& row : rows) {
        if (keycode >= row.first && keycode < row.first + row.count) {
            return row.letters[keycode - row.first];
        }
    }
    return 0;
}
