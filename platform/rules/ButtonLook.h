#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/window/Color.h"
#include "common/window/Platform.h"
#include "platform/rules/KeyCodes.h"
#include "platform/rules/PixelRect.h"

// The layer's own label and button, as rules over rectangles: where a caption's pen goes, the
// button's bevel and focus box, which keys and clicks press it. The look is the one the
// programs have always had: a grey face, a two-pixel bevel, a dotted focus box inside it.

inline constexpr Color kControlFace = MakeColor(0xC0, 0xC0, 0xC0);
inline constexpr Color kControlText = MakeColor(0, 0, 0);

// A label's text starts this far in from its box's left edge, its line at the box's top.
inline constexpr int kLabelIndent = 3;

// Where a caption's pen starts: its left end and its baseline.
struct CaptionPen {
    int x;
    int baseline;
    bool operator==(const CaptionPen&) const = default;
};

// A label's line: indented from the left (a box too narrow for a letter between the indents
// has none), its ascent below the box's top.
inline CaptionPen LabelPen(const PixelRect& box, int ascent)
{
    const int indent = box.width > 4 * kLabelIndent ? kLabelIndent : 0;
    return {box.x + indent, box.y + ascent};
}

// A button's caption, its advance and line centred in the button (halves rounded up-left).
inline CaptionPen ButtonCaptionPen(const PixelRect& button, int advance, int ascent, int descent)
{
    const int lineHeight = ascent + descent;
    return {button.x + (button.width - advance) / 2,
            button.y + (button.height - lineHeight) / 2 + ascent};
}

// One rectangle of the bevel filled with a shade; drawn in order, each over the ones before.
struct ShadeFill {
    PixelRect rect;
    Color shade;
    bool operator==(const ShadeFill&) const = default;
};

// The button's face with its bevel: light above and left, dark below and right when raised,
// the other way round while pressed, two pixels each.
inline std::vector<ShadeFill> BevelFills(const PixelRect& b, bool pressed)
{
    constexpr Color white = MakeColor(0xF5, 0xF5, 0xF5);
    constexpr Color light = MakeColor(0xD5, 0xD5, 0xD5);
    constexpr Color grey = MakeColor(0x8A, 0x8A, 0x8A);
    constexpr Color pale = MakeColor(0xAA, 0xAA, 0xAA);
    constexpr Color black = MakeColor(0, 0, 0);
    const Color outerFar = pressed ? white : black;  // bottom and right, outside
    const Color outerNear = pressed ? grey : white;  // top and left, outside
    const Color innerFar = pressed ? pale : grey;
    const Color innerNear = pressed ? black : light;
    return {
        {{b.x, b.y, b.width, b.height}, outerFar},
        {{b.x, b.y, b.width - 1, b.height - 1}, outerNear},
        {{b.x + 1, b.y + 1, b.width - 2, b.height - 2}, innerFar},
        {{b.x + 1, b.y + 1, b.width - 3, b.height - 3}, innerNear},
        {{b.x + 2, b.y + 2, b.width - 4, b.height - 4}, kControlFace},
    };
}

// The dotted box drawn inside the bevel while the button has the keyboard focus: its outline's
// rectangle (one pixel wide and one shorter than the face, as it always was)...
inline PixelRect FocusBoxOutline(const PixelRect& button)
{
    return {button.x + 2, button.y + 2, button.width - 5, button.height - 5};
}

// ...with every other pixel of it dark, the corners included, counted from the button's corner
// so that it looks the same wherever the button is.
inline std::vector<PixelRect> FocusBoxDots(const PixelRect& button)
{
    const PixelRect box = FocusBoxOutline(button);
    std::vector<PixelRect> dots;
    if (box.IsEmpty()) {
        return dots;
    }
    const auto dark = [&](int x, int y) { return (x - button.x + y - button.y) % 2 == 0; };
    const int right = box.x + box.width - 1;
    const int bottom = box.y + box.height - 1;
    for (int x = box.x; x <= right; ++x) {
        for (const int y : {box.y, bottom}) {
            if (dark(x, y) && (y == box.y || bottom != box.y)) {
                dots.push_back({x, y, 1, 1});
            }
        }
    }
    for (int y = box.y + 1; y < bottom; ++y) {
        for (const int x : {box.x, right}) {
            if (dark(x, y) && (x == box.x || right != box.x)) {
                dots.push_back({x, y, 1, 1});
            }
        }
    }
    return dots;
}

// A key as the button sees it: the keysym's character (letters in either case), the Latin
// letter at the key's place (0 for none), and the held modifiers (ShiftKey, CtrlKey, AltKey).
struct ButtonKey {
    unsigned keysym = 0;
    char latin = 0;
    int modifiers = 0;
};

// Whether a key press presses the button: its access key, alone or with Alt (by the letter the
// layout types, or by the Latin letter at its place), and Space while it has the focus. It is
// no default button: Return does nothing, nor does Escape.
inline bool KeyPressesButton(std::string_view caption, const ButtonKey& key, bool focused)
{
    if ((key.modifiers & CtrlKey) != 0) {
        return false;
    }
    constexpr unsigned space = 0x20;
    if (key.keysym == space) {
        return focused && key.modifiers == 0;
    }
    const char access = AccessKey(caption);
    if (access == 0) {
        return false;
    }
    const bool typed = key.keysym < 0x80 && KeyCodeFromKeySymbol(key.keysym) ==
                                                KeyCodeFromKeySymbol(static_cast<unsigned char>(access));
    return typed || key.latin == access;
}

// The mouse on a button: pressed inside it, the button shows pressed while the pointer stays
// over it, and a release over it clicks it; released elsewhere, nothing happens.
class ButtonPointer {
public:
    explicit ButtonPointer(PixelRect button) : button_(button) {}

    void Press(int x, int y)
    {
        held_ = Inside(x, y);
        over_ = held_;
    }
    void Move(int x, int y) { over_ = held_ && Inside(x, y); }
    // Whether the release clicks the button.
    bool Release(int x, int y)
    {
        const bool clicked = held_ && Inside(x, y);
        held_ = false;
        over_ = false;
        return clicked;
    }
    // Whether the button shows pressed now.
    bool ShowsPressed() const { return over_; }

private:
    bool Inside(int x, int y) const
    {
        return x >= button_.x && x < button_.x + button_.width && y >= button_.y &&
               y < button_.y + button_.height;
    }

    PixelRect button_;
    bool held_ = false;
    bool over_ = false;
};

// A caption as shown: its '&' marks taken out ("&&" shows one), and the byte offset of the
// access key's letter, which is underlined (none when the caption has no access key).
struct ShownCaption {
    std::string text;
    std::optional<std::size_t> underlined;
    bool operator==(const ShownCaption&) const = default;
};

inline ShownCaption ShowCaption(std::string_view caption)
{
    ShownCaption shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && !shown.underlined) {
                shown.underlined = shown.text.size();
            }
        }
        shown.text += caption[i];
    }
    return shown;
}
