/*
 * Checks three keyboard rules on plain numbers: which keysym a key gives under the modifiers held,
 * which control code a character becomes, and which Latin letter sits at a keycode. The keysym
 * cases pass in their own small case helpers and turn a short list of named flags into the state
 * that the rule takes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/rules/CoreKeysyms.h"

namespace {

// Keysyms with the values the tests need: Latin letters are their ASCII codes.
constexpr std::uint32_t a = 'a', A = 'A', b = 'b', B = 'B';
constexpr std::uint32_t one = '1', exclam = '!';
// The small letter has the lower code here, the reverse of ASCII, so the case helpers match this
// pair by itself and not by a range.
constexpr std::uint32_t ef = 0x6c6, EF = 0x6e6; // a Cyrillic letter, small and capital
constexpr std::uint32_t kpEnd = 0xff9c, kp1 = 0xffb1;
constexpr std::uint32_t none = core_keysyms::kNoSymbol;

// A keysym without case comes back unchanged, so a digit is its own small and capital form.
std::uint32_t Lower(std::uint32_t keysym)
{
    if (keysym >= 'A' && keysym <= 'Z') {
        return keysym - 'A' + 'a';
    }
    return keysym == EF ? ef : keysym;
}
std::uint32_t Upper(std::uint32_t keysym)
{
    if (keysym >= 'a' && keysym <= 'z') {
        return keysym - 'a' + 'A';
    }
    return keysym == ef ? EF : keysym;
}

struct State {
    bool shift = false, caps = false, shiftLock = false, numLock = false, modeSwitch = false;
};

CoreKeyState Of(const State& s)
{
    CoreKeyState state;
    state.shift = s.shift;
    // Either kind of lock sets this one flag, and the next two say what it means, so it is never
    // on here without a meaning.
    state.lock = s.caps || s.shiftLock;
    state.lockIsCaps = s.caps;
    state.lockIsShift = s.shiftLock;
    state.numLock = s.numLock;
    state.modeSwitch = s.modeSwitch;
    return state;
}

TEST(CoreKeysym, FollowsTheProtocolsRulesForGroupsShiftAndLock)
{
    // In the triple case the second group is ef and none, read as ef and EF, so Shift gives EF.
    // With 1 and b in the row, Shift first picks b and Caps Lock then makes it B.
    const struct {
        const char* label;
        std::vector<std::uint32_t> row;
        State state;
        std::uint32_t keysym;
    } cases[] = {
        {"plain", {a, A}, {}, a},
        {"shift", {a, A}, {.shift = true}, A},
        // A lone letter stands for both its cases, in both groups.
        {"lone letter, shift", {a}, {.shift = true}, A},
        {"lone letter, second group", {a}, {.modeSwitch = true}, a},
        {"lone letter with trailing empties", {a, none, none, none}, {.shift = true}, A},
        {"lone non-letter stands for itself shifted", {one}, {.shift = true}, one},
        // Two keysyms: the same pair in the second group.
        {"pair in the second group", {one, exclam}, {.shift = true, .modeSwitch = true}, exclam},
        {"second group", {a, A, ef, EF}, {.modeSwitch = true}, ef},
        {"second group, shift", {a, A, ef, EF}, {.shift = true, .modeSwitch = true}, EF},
        // Three keysyms: the second group's shifted one is none, so its letter gives both.
        {"triple, second group shifted", {a, A, ef}, {.shift = true, .modeSwitch = true}, EF},
        // Caps Lock capitalises letters only; Shift Lock shifts everything.
        {"caps lock, letter", {a, A}, {.caps = true}, A},
        {"caps lock, digit", {one, exclam}, {.caps = true}, one},
        {"caps lock and shift", {a, A}, {.shift = true, .caps = true}, A},
        {"caps lock capitalises the shifted small letter", {one, b}, {.shift = true, .caps = true},
         B},
        {"shift lock, digit", {one, exclam}, {.shiftLock = true}, exclam},
        {"shift lock and shift", {one, exclam}, {.shift = true, .shiftLock = true}, exclam},
        // Num Lock takes the keypad keysym, Shift undoes it.
        {"num lock", {kpEnd, kp1}, {.numLock = true}, kp1},
        {"num lock and shift", {kpEnd, kp1}, {.shift = true, .numLock = true}, kpEnd},
        {"no num lock", {kpEnd, kp1}, {}, kpEnd},
        {"empty row", {}, {.shift = true}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CoreKeysym(c.row, Of(c.state), Lower, Upper), c.keysym);
    }
}

TEST(ControlCharacter, IsTheTerminalsControlCode)
{
    // Letters, @ and [ keep their low five bits: a is 0x61 and gives 0x01. Digits go by a mapping
    // of their own, as 3 gives 0x1b and not 0x13, and 1 stays as it is.
    const struct {
        char typed;
        char control;
    } cases[] = {{'a', '\x01'}, {'A', '\x01'}, {'@', '\0'},   {' ', '\0'},   {'[', '\x1b'},
                 {'2', '\0'},   {'3', '\x1b'}, {'7', '\x1f'}, {'8', '\x7f'}, {'/', '\x1f'},
                 {'1', '1'},    {'\x7f', '\x7f'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ControlCharacter(c.typed), c.control);
    }
}

TEST(LatinLetterAtEvdevKeycode, IsTheUsKeyboardsLetterAtTheKeysPlace)
{
    // The letters lie at 24 to 33, 38 to 46 and 52 to 58, which makes 10 + 9 + 7 = 26. Keycodes
    // 23, 34, 47 and 59, just outside, must give 0.
    const struct {
        unsigned keycode;
        char letter;
    } cases[] = {{24, 'q'}, {33, 'p'}, {34, 0}, {38, 'a'}, {46, 'l'},
                 {47, 0},   {52, 'z'}, {58, 'm'}, {59, 0}, {23, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keycode);
        EXPECT_EQ(LatinLetterAtEvdevKeycode(c.keycode), c.letter);
    }
}

} // namespace
