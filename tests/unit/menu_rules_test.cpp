/*
 * Checks the menu bar's rules without a window: what a key does to the bar and its open dropdown,
 * where titles and items are laid out, what a point is over, and where a dropdown goes on its
 * monitor. The key tests pass a bar, the current focus and a key, and compare the resulting step.
 * The geometry tests work from text widths given as numbers, so no font is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rules/MenuKeys.h"
#include "platform/rules/MenuLook.h"

namespace {

// zorv2's bar: two commands around two dropdowns, one of them with no access keys at all.
std::vector<MenuItem> PaintBar()
{
    std::vector<MenuItem> colours;
    for (const char* name : {"Blue", "Green", "Cyan", "Red", "Magneta", "Yellow", "White", "Gray",
                             "Light Blue", "Light Green", "Light Cyan", "Light Red",
                             "Light Magneta", "Light Yellow", "Bright White"}) {
        // The caption is the bare name with no ampersand, so these items have no access key and a
        // typed letter cannot choose one.
        colours.push_back({name, name});
    }
    return {
        {"Clear", "C&lear"},
        {"Brush",
         "&Brush",
         {},
         {{"Size1", "Size &1"},
          {"Size2", "Size &2"},
          {"Size3", "Size &3"},
          {"Size4", "Size &4"},
          {"Size5", "Size &5"}}},
        {"Fill", "&Color", {}, colours},
        {"About", "&About"},
    };
}

// Positions in the list PaintBar returns; they have to follow its order.
constexpr std::size_t clear = 0;
constexpr std::size_t brush = 1;
constexpr std::size_t colour = 2;
constexpr std::size_t about = 3;

constexpr unsigned cyrillicDe = 0x6C4; // the key of l on a Russian layout
constexpr unsigned cyrillicI = 0x6C9;  // the key of b

// Builds the event for a typed character. The keysym keeps the case typed while the Latin letter
// is lowered: Typed('B', AltKey | ShiftKey) carries 'B' and 'b'. Passing latin imitates a layout
// where the key's Latin letter differs from the character typed.
MenuKey Typed(char c, int modifiers = 0, char latin = 0)
{
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // The cast keeps a character with a negative char value from widening to a huge keysym.
    return {static_cast<unsigned char>(c), latin != 0 ? latin : lower, modifiers};
}
// The Latin letter is 0, so such a key can match by its keysym alone.
MenuKey Named(unsigned keysym, int modifiers = 0) { return {keysym, 0, modifiers}; }

MenuFocus Closed() { return {}; }
// Without an item the focus is on the title itself, which is a different place from item 0: Down
// moves from the one to the other.
MenuFocus On(std::size_t title, std::optional<std::size_t> item = std::nullopt)
{
    return {title, item};
}

// The two refusals differ. With the bar closed, a key it has no use for gives NotMine and is left
// to the form; with a title in focus, such a key gives Ignore and goes no further. A title with a
// dropdown gets Focus from its letter, while one without is run by ChooseTitle.
TEST(MenuKeyStep, WhatEachKeyDoesToTheBarAndItsOpenDropdown)
{
    using namespace menu_keysym;
    const std::vector<MenuItem> bar = PaintBar();
    const struct {
        std::string what;
        MenuFocus focus;
        MenuKey key;
        MenuStep step;
    } cases[] = {
        // Closed: only Alt and a title's letter are the bar's.
        {"Alt+B opens Brush", Closed(), Typed('b', AltKey), StepOf(MenuMove::Focus, brush)},
        {"Alt+Shift+B too", Closed(), Typed('B', AltKey | ShiftKey), StepOf(MenuMove::Focus, brush)},
        {"Alt+L runs Clear", Closed(), Typed('l', AltKey), StepOf(MenuMove::ChooseTitle, clear)},
        {"Alt+A runs About", Closed(), Typed('a', AltKey), StepOf(MenuMove::ChooseTitle, about)},
        {"Alt+X is no title's", Closed(), Typed('x', AltKey), StepOf(MenuMove::NotMine)},
        {"a plain B is the form's", Closed(), Typed('b'), StepOf(MenuMove::NotMine)},
        {"Ctrl+Alt+B is the form's", Closed(), Typed('b', AltKey | CtrlKey), StepOf(MenuMove::NotMine)},
        {"Escape closed is the form's", Closed(), Named(escape), StepOf(MenuMove::NotMine)},
        {"Down closed is the form's", Closed(), Named(down), StepOf(MenuMove::NotMine)},
        {"Alt+letter by its Latin letter", Closed(), {cyrillicI, 'b', AltKey},
         StepOf(MenuMove::Focus, brush)},
        {"Alt+Cyrillic with no Latin letter", Closed(), {cyrillicI, 0, AltKey},
         StepOf(MenuMove::NotMine)},

        // Open: a plain letter picks an item of the open dropdown, or nothing.
        {"3 in Brush", On(brush), Typed('3'), StepOf(MenuMove::ChooseItem, brush, 2)},
        {"L in Brush is Clear's letter: nothing", On(brush), Typed('l'), StepOf(MenuMove::Ignore)},
        {"A in Brush is About's letter: nothing", On(brush), Typed('a'), StepOf(MenuMove::Ignore)},
        {"C in Brush is Color's letter: nothing", On(brush), Typed('c'), StepOf(MenuMove::Ignore)},
        {"G in Color: its items have no letters", On(colour), Typed('g'), StepOf(MenuMove::Ignore)},
        {"Ctrl+3 in Brush: nothing", On(brush), Typed('3', CtrlKey), StepOf(MenuMove::Ignore)},
        {"Cyrillic key of l in Brush", On(brush), {cyrillicDe, 'l', 0}, StepOf(MenuMove::Ignore)},

        // Open: Alt and a title's letter still goes to that title.
        {"Alt+A in Brush runs About", On(brush, 1), Typed('a', AltKey),
         StepOf(MenuMove::ChooseTitle, about)},
        {"Alt+C in Brush opens Color", On(brush, 1), Typed('c', AltKey),
         StepOf(MenuMove::Focus, colour)},
        {"Alt+3 in Brush: the item", On(brush), Typed('3', AltKey),
         StepOf(MenuMove::ChooseItem, brush, 2)},

        // Arrows: across the titles without wrapping, the dropdown's items likewise.
        {"Right from Brush", On(brush, 3), Named(right), StepOf(MenuMove::Focus, colour)},
        {"Right from Color to the About command", On(colour), Named(right),
         StepOf(MenuMove::Focus, about)},
        {"Right from the last title", On(about), Named(right), StepOf(MenuMove::Ignore)},
        {"Left from Brush", On(brush), Named(left), StepOf(MenuMove::Focus, clear)},
        {"Left from the first title", On(clear), Named(left), StepOf(MenuMove::Ignore)},
        {"Down from the title", On(colour), Named(down), StepOf(MenuMove::Focus, colour, 0)},
        {"Down from the first item", On(colour, 0), Named(down), StepOf(MenuMove::Focus, colour, 1)},
        {"Down at the last item", On(colour, 14), Named(down), StepOf(MenuMove::Ignore)},
        {"Up from the second item", On(colour, 1), Named(up), StepOf(MenuMove::Focus, colour, 0)},
        {"Up from the first item to the title", On(colour, 0), Named(up),
         StepOf(MenuMove::Focus, colour)},
        {"Up from the title", On(colour), Named(up), StepOf(MenuMove::Ignore)},
        {"Down on a command", On(about), Named(down), StepOf(MenuMove::Ignore)},

        // Choosing and closing.
        {"Return on an item", On(colour, 9), Named(returnKey),
         StepOf(MenuMove::ChooseItem, colour, 9)},
        {"keypad Enter on an item", On(colour, 9), Named(keypadEnter),
         StepOf(MenuMove::ChooseItem, colour, 9)},
        {"Space on an item", On(brush, 4), Named(space), StepOf(MenuMove::ChooseItem, brush, 4)},
        {"Return on a dropdown's title", On(colour), Named(returnKey), StepOf(MenuMove::Ignore)},
        {"Return on a command's title", On(about), Named(returnKey),
         StepOf(MenuMove::ChooseTitle, about)},
        {"Escape", On(colour, 3), Named(escape), StepOf(MenuMove::Close)},
        {"Tab: nothing", On(colour, 3), Named(0xFF09), StepOf(MenuMove::Ignore)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StepForKey(bar, c.focus, c.key), c.step);
    }
}

// Both lookups of 'l' end at item 1, "Circ&le". The first finds it from the capital typed with
// Shift; the second types a Cyrillic letter that matches no access key, so the key's Latin letter
// is tried.
TEST(MenuKeyStep, AnItemsLetterMatchesInEitherCaseAndByItsLatinLetterOnlyWhenTheTypedOneFails)
{
    // zorv1's Image dropdown.
    const std::vector<MenuItem> image = {
        {"Clear", "&Clear"}, {"Circle", "Circ&le"}, {"Crystal", "Cr&ystal"}};
    const std::vector<MenuItem> bar = {{"Image", "&Image", {}, image}, {"About", "&About"}};
    EXPECT_EQ(StepForKey(bar, On(0), Typed('L', ShiftKey)), StepOf(MenuMove::ChooseItem, 0, 1));
    EXPECT_EQ(StepForKey(bar, On(0), {cyrillicDe, 'l', 0}), StepOf(MenuMove::ChooseItem, 0, 1));
    // The letter a layout types wins over the key's place where both are access keys.
    EXPECT_EQ(StepForKey(bar, On(0), Typed('c', 0, 'l')), StepOf(MenuMove::ChooseItem, 0, 0));
}

TEST(MenuGeometry, TodaysBarAndDropdownsAtFourteenPixelText)
{
    // The advances of "Clear", "Brush", "Color", "About" in the layer's sans at 14 pixels,
    // whose line is 13 up and 4 down; the boxes as today's zorv2 shows them.
    const int line = 17;
    // Each box is its text plus 12 pixels, with 4 between boxes: 38 gives 50 from x = 3, so the
    // next starts at 3 + 50 + 4 = 57. The height is the bar's 25 less 3 above and below.
    const std::vector<PixelRect> titles = TitleBoxes({38, 41, 38, 42}, 25, line);
    EXPECT_EQ(titles, (std::vector<PixelRect>{
                          {3, 3, 50, 19}, {57, 3, 53, 19}, {114, 3, 50, 19}, {168, 3, 54, 19}}));
    // The pen is on the baseline: the 17-pixel line leaves 1 pixel above it in a box of 19, so y =
    // 3 + 1 + 13 = 17, and x = 114 + 6 = 120.
    EXPECT_EQ(TitlePen(titles[2], 13, 4), (CaptionPen{120, 17}));

    // Brush's five items, Color's fifteen with "Light Magneta" the widest.
    EXPECT_EQ(DropdownSize({42, 42, 42, 42, 42}, line), (DropdownExtent{53, 108}));
    const DropdownExtent colours = DropdownSize({32, 40, 101, 88}, line);
    EXPECT_EQ(colours.width, 112);
    EXPECT_EQ(DropdownSize(std::vector<int>(15, 50), line).height, 318);
    // Items begin at y = 2 and follow each other at 21 pixels, so item 1 starts at 23. Its box is
    // 19 high, which leaves the 2-pixel gap that ItemAt counts as part of the item above.
    EXPECT_EQ(ItemBox(1, 112, line), (PixelRect{3, 23, 105, 19}));
    EXPECT_EQ(ItemPen(ItemBox(0, 112, line), 13, 4), (CaptionPen{6, 16}));
}

// Hit areas are larger than the boxes drawn. A title owns the gap to its right and the bar's full
// height, so y = 0 hits although the boxes start at y = 3; y = 25 is already outside the bar of 25
// rows.
TEST(MenuGeometry, WhatAPointIsOver)
{
    const int line = 17;
    const std::vector<PixelRect> titles = TitleBoxes({38, 41, 38, 42}, 25, line);
    const DropdownExtent brushes{53, 108};
    const struct {
        std::string what;
        int x;
        int y;
        std::optional<std::size_t> title;
    } cases[] = {
        {"left of the first title", 1, 10, std::nullopt},
        {"the first title's left edge", 3, 10, 0},
        {"the gap after the first title", 55, 10, 0},
        {"the second title, at the bar's top", 57, 0, 1},
        {"past the last title", 230, 10, std::nullopt},
        {"below the bar", 60, 25, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TitleAt(c.x, c.y, titles, 25), c.title);
    }
    EXPECT_EQ(ItemAt(20, 2, brushes, 5, line), 0u);
    EXPECT_EQ(ItemAt(20, 22, brushes, 5, line), 0u) << "the gap under an item is still its";
    EXPECT_EQ(ItemAt(20, 23, brushes, 5, line), 1u);
    // The fifth item ends where a sixth would begin, at 2 + 5 * 21 = 107, so 106 is its last row.
    EXPECT_EQ(ItemAt(20, 106, brushes, 5, line), 4u);
    EXPECT_EQ(ItemAt(20, 1, brushes, 5, line), std::nullopt) << "the bevel";
    EXPECT_EQ(ItemAt(1, 50, brushes, 5, line), std::nullopt) << "the bevel";
    EXPECT_EQ(ItemAt(51, 50, brushes, 5, line), std::nullopt) << "the bevel";
    EXPECT_EQ(ItemAt(20, 107, brushes, 5, line), std::nullopt) << "below the last";
}

// The dropdown hangs from the bar's bottom edge at its title's left, and is moved only where it
// would leave the monitor. Sideways it shifts left: 1024 - 112 = 912. Downwards it first tries
// above the bar, 500 - 318 = 182, and failing that sits on the monitor's bottom, 400 - 318 = 82.
// If it is larger than the monitor, its top or left edge is the one kept in view.
TEST(MenuGeometry, ADropdownStaysOnItsTitlesMonitor)
{
    const PixelRect left{0, 0, 1024, 768};
    const PixelRect right{1024, 0, 800, 600};
    // The size of a fifteen-item dropdown, as worked out in the layout test above.
    const DropdownExtent size{112, 318};
    const struct {
        std::string what;
        PixelRect bar;
        PixelRect title;
        PixelRect monitor;
        PixelRect place;
    } cases[] = {
        {"under its title", {0, 19, 1024, 25}, {114, 22, 50, 19}, left, {114, 44, 112, 318}},
        {"at the right edge: moved left", {0, 19, 1024, 25}, {980, 22, 40, 19}, left,
         {912, 44, 112, 318}},
        {"on the second monitor", {1024, 19, 800, 25}, {1138, 22, 50, 19}, right,
         {1138, 44, 112, 318}},
        {"near the second monitor's right edge", {1024, 19, 800, 25}, {1790, 22, 30, 19}, right,
         {1712, 44, 112, 318}},
        {"near the bottom: above the bar", {0, 500, 1024, 25}, {114, 503, 50, 19}, left,
         {114, 182, 112, 318}},
        {"room neither above nor below: as low as it fits", {0, 200, 1024, 25},
         {114, 203, 50, 19}, {0, 0, 1024, 400}, {114, 82, 112, 318}},
        {"taller than the monitor: from its top", {0, 10, 1024, 25}, {114, 13, 50, 19},
         {0, 0, 1024, 300}, {114, 0, 112, 318}},
        {"wider than the monitor: from its left", {0, 0, 100, 25}, {50, 3, 40, 19},
         {0, 0, 100, 768}, {0, 25, 112, 318}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DropdownPlace(c.bar, c.title, size, c.monitor), c.place);
    }
}

} // namespace
