/*
 * Checks how a push button looks and reacts, with rectangles and numbers alone. The bevel cases
 * replay the list of fills into a map of pixels and look up points in it, and the focus box cases
 * hold each dot to a parity rule. Captions and keys are tables of independent calls, while the
 * pointer cases drive one object through press, move and release in that order.
 */
#include "platform/rules/ButtonLook.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// Covers columns 133 to 191 and rows 100 to 125. Literal points in the tables below, such as 160,
// 110 and 191, 125, depend on these numbers.
constexpr PixelRect okButton{133, 100, 59, 26};

struct At {
    int x;
    int y;
};

// The shade each pixel of the button ends with once its fills are drawn in order.
std::map<std::pair<int, int>, Color> Painted(const PixelRect& b, bool pressed)
{
    std::map<std::pair<int, int>, Color> pixels;
    for (const ShadeFill& fill : BevelFills(b, pressed)) {
        for (int y = fill.rect.y; y < fill.rect.y + fill.rect.height; ++y) {
            for (int x = fill.rect.x; x < fill.rect.x + fill.rect.width; ++x) {
                // A later fill overwrites an earlier one, so the order of the list decides the
                // shade. A pixel that no fill touches gets no entry, and at() on it throws.
                pixels[{x, y}] = fill.shade;
            }
        }
    }
    return pixels;
}

TEST(ButtonLook, BevelIsTwoPixelsLightAboveWhenRaisedAndDarkAboveWhenPressed)
{
    const Color white = MakeColor(0xF5, 0xF5, 0xF5);
    const Color light = MakeColor(0xD5, 0xD5, 0xD5);
    const Color grey = MakeColor(0x8A, 0x8A, 0x8A);
    const Color pale = MakeColor(0xAA, 0xAA, 0xAA);
    const Color black = MakeColor(0, 0, 0);
    const int right = okButton.x + okButton.width - 1;
    const int bottom = okButton.y + okButton.height - 1;
    // The corner rows settle which line owns a shared pixel: raised, the top-right and bottom-left
    // corners are black, so the right and bottom lines win there over the white ones.
    const struct {
        std::string where;
        int x;
        int y;
        Color raised;
        Color pressed;
    } cases[] = {
        {"top-left corner", okButton.x, okButton.y, white, grey},
        {"top edge", 160, okButton.y, white, grey},
        {"top-right corner", right, okButton.y, black, white},
        {"inside the top edge", 160, okButton.y + 1, light, black},
        {"inside the top-right corner", right - 1, okButton.y + 1, grey, pale},
        {"inside the left edge", okButton.x + 1, 110, light, black},
        {"right edge", right, 110, black, white},
        {"inside the right edge", right - 1, 110, grey, pale},
        {"bottom-left corner", okButton.x, bottom, black, white},
        {"inside the bottom-left corner", okButton.x + 1, bottom - 1, grey, pale},
        {"inside the bottom edge", 160, bottom - 1, grey, pale},
        {"face", okButton.x + 2, okButton.y + 2, kControlFace, kControlFace},
        {"face's far corner", right - 2, bottom - 2, kControlFace, kControlFace},
    };
    const auto raised = Painted(okButton, false);
    const auto pressed = Painted(okButton, true);
    // 59 * 26 = 1534 distinct pixels: a gap in the fills lowers the count and a spill past the
    // button raises it, which the sampled points could miss.
    EXPECT_EQ(raised.size(), std::size_t(okButton.width * okButton.height));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(raised.at({c.x, c.y}), c.raised);
        EXPECT_EQ(pressed.at({c.x, c.y}), c.pressed);
    }
}

TEST(ButtonLook, FocusBoxIsDottedInsideTheBevelTheSameWhereverTheButtonIs)
{
    // The corners add up to 233 and 224, one odd and one even, so a dot grid tied to the window's
    // origin instead of the button's corner would fail for the first button.
    for (const PixelRect button : {okButton, PixelRect{128, 96, 57, 25}}) {
        SCOPED_TRACE(button.x);
        const PixelRect outline = FocusBoxOutline(button);
        // For the first button this is 135, 102, 54 by 21, ending at 188, 122: two pixels stay
        // free at the left and top, but three at the right and bottom.
        EXPECT_EQ(outline, (PixelRect{button.x + 2, button.y + 2, button.width - 5,
                                      button.height - 5}));
        std::map<std::pair<int, int>, bool> dark;
        for (const PixelRect& dot : FocusBoxDots(button)) {
            EXPECT_EQ(dot.width * dot.height, 1);
            EXPECT_TRUE(dark.emplace(std::pair{dot.x, dot.y}, true).second) << "drawn twice";
        }
        const int right = outline.x + outline.width - 1;
        const int bottom = outline.y + outline.height - 1;
        // Along each side every other pixel, on the same grid from the button's corner.
        for (int x = outline.x; x <= right; ++x) {
            for (const int y : {outline.y, bottom}) {
                EXPECT_EQ(dark.contains({x, y}), (x - button.x + y - button.y) % 2 == 0)
                    << x << "," << y;
            }
        }
        for (int y = outline.y; y <= bottom; ++y) {
            for (const int x : {outline.x, right}) {
                EXPECT_EQ(dark.contains({x, y}), (x - button.x + y - button.y) % 2 == 0)
                    << x << "," << y;
            }
        }
        // Nothing inside the outline.
        for (const auto& [at, _] : dark) {
            const bool onEdge = at.first == outline.x || at.first == right ||
                                at.second == outline.y || at.second == bottom;
            EXPECT_TRUE(onEdge) << at.first << "," << at.second;
        }
    }
    // The outline here is 5 - 5 = 0 pixels wide and high, so no dot may come out.
    EXPECT_TRUE(FocusBoxDots({0, 0, 5, 5}).empty());
}

TEST(ButtonLook, CaptionsArePlacedAsTheyAlwaysWere)
{
    // The indented label starts at 17 + 3 = 20, 17 + 14 = 31. The centred caption is 21 wide and
    // 14 + 3 high, so x is 133 + (59 - 21) / 2 = 152 and y is 100 + (26 - 17) / 2 + 14 = 118, the
    // half dropped. A caption too wide starts left of its button: 10 + (20 - 30) / 2 = 5.
    const struct {
        std::string what;
        CaptionPen pen;
        CaptionPen expected;
    } cases[] = {
        {"label indented, its line from the top", LabelPen({17, 17, 293, 18}, 14), {20, 31}},
        {"label too narrow to indent", LabelPen({5, 5, 12, 18}, 14), {5, 19}},
        {"caption centred", ButtonCaptionPen(okButton, 21, 14, 3), {152, 118}},
        {"odd space left over goes up and left", ButtonCaptionPen({0, 0, 10, 10}, 5, 4, 1),
         {2, 6}},
        {"caption wider than the button", ButtonCaptionPen({10, 0, 20, 20}, 30, 10, 2), {5, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pen, c.expected);
    }
}

TEST(ButtonLook, KeysThatPressTheOkButton)
{
    constexpr unsigned space = 0x20;
    constexpr unsigned returnKey = 0xFF0D;
    constexpr unsigned escape = 0xFF1B;
    constexpr unsigned cyrillicShcha = 0x6DD; // typed at the place of O under a Russian layout
    // A key holds the typed keysym, the Latin letter at its place or 0, and the modifiers. The
    // access letter needs no focus and works with Shift or Alt but not Ctrl; Space needs the focus
    // and no Alt.
    const struct {
        std::string what;
        ButtonKey key;
        bool focused;
        bool presses;
    } cases[] = {
        {"o", {'o', 'o', 0}, true, true},
        {"O with Shift", {'O', 'o', ShiftKey}, true, true},
        {"o unfocused", {'o', 'o', 0}, false, true},
        {"Alt+o", {'o', 'o', AltKey}, false, true},
        {"Ctrl+o", {'o', 'o', CtrlKey}, true, false},
        {"the key at O's place under another layout", {cyrillicShcha, 'o', 0}, true, true},
        {"Space focused", {space, 0, 0}, true, true},
        {"Space unfocused", {space, 0, 0}, false, false},
        {"Alt+Space", {space, 0, AltKey}, true, false},
        {"Return", {returnKey, 0, 0}, true, false},
        {"Escape", {escape, 0, 0}, true, false},
        {"k", {'k', 'k', 0}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyPressesButton("&OK", c.key, c.focused), c.presses);
    }
    EXPECT_FALSE(KeyPressesButton("OK", {'o', 'o', 0}, true)) << "a caption without access key";
}

TEST(ButtonLook, AClickIsAPressAndAReleaseBothOverTheButton)
{
    const int inX = 160;
    const int inY = 110;
    const int outX = 300;
    const int outY = 300;
    const struct {
        std::string what;
        At press;
        At release;
        bool clicks;
        bool pressedBeforeRelease;
    } cases[] = {
        {"press and release inside", {inX, inY}, {inX + 5, inY}, true, true},
        {"press inside, release outside", {inX, inY}, {outX, outY}, false, false},
        {"press outside, release inside", {outX, outY}, {inX, inY}, false, false},
        {"last column and row are the button's", {191, 125}, {133, 100}, true, true},
        {"just past the corner", {192, 126}, {192, 126}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonPointer pointer(okButton);
        pointer.Press(c.press.x, c.press.y);
        // Moving to the release point first lets the look be checked there while the button is
        // still held. Release must then clear that look, click or not.
        pointer.Move(c.release.x, c.release.y);
        EXPECT_EQ(pointer.ShowsPressed(), c.pressedBeforeRelease);
        EXPECT_EQ(pointer.Release(c.release.x, c.release.y), c.clicks);
        EXPECT_FALSE(pointer.ShowsPressed());
    }
    // Dragged off, the button shows raised; back over it, pressed again.
    ButtonPointer pointer(okButton);
    pointer.Press(inX, inY);
    EXPECT_TRUE(pointer.ShowsPressed());
    pointer.Move(outX, outY);
    EXPECT_FALSE(pointer.ShowsPressed());
    pointer.Move(inX, inY);
    EXPECT_TRUE(pointer.ShowsPressed());
}

} // namespace

namespace {

TEST(ButtonLook, CaptionsShowWithoutTheirMarksAndTheAccessKeyUnderlined)
{
    // The index counts in the shown text: in Fish & Chips the C is at 7, though at 9 in the raw
    // caption. A doubled mark shows as one and names no key, and a mark at the very end stays as
    // text.
    const struct {
        std::string caption;
        ShownCaption shown;
    } cases[] = {
        {"&OK", {"OK", 0}},
        {"E&xit", {"Exit", 1}},
        {"Fish && &Chips", {"Fish & Chips", 7}},
        {"OK", {"OK", std::nullopt}},
        {"Trailing&", {"Trailing&", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(ShowCaption(c.caption), c.shown);
    }
}

} // namespace
