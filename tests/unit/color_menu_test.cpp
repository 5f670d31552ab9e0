/*
 * Tests the Color menu shared by forms derived from ColorMenuForm, using a bare form that has no
 * other menu. The first test fixes names, captions and order. The others send an item's handler
 * through the window's listener, as a click would, and read the ColorIndex it stores in the form.
 * Order matters because an item's place in the menu, counted from 1, is its palette index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/window/Program.h"
#include "menu/color/ColorMenu.h"
#include "tests/support/RecordingPlatform.h"

namespace {

// A window that carries the Color menu and nothing else.
class ColorOnlyForm : public ColorMenuForm {
public:
    const FormDesign& Design() const override
    {
        // Static because the window keeps a reference to the design rather than a copy, so it has
        // to live as long as the window does.
        static const FormDesign design{.caption = "Colors", .menu = {ColorMenu()}};
        return design;
    }
};

TEST(ColorMenu, IsTheColorEntryWithFifteenItemsInPaletteOrder)
{
    // Names and captions are listed separately because they differ beyond the spaces: LightWhite
    // is shown as Bright White.
    const struct {
        const char* name;
        const char* caption;
    } items[] = {
        {"Blue", "Blue"},
        {"Green", "Green"},
        {"Cyan", "Cyan"},
        {"Red", "Red"},
        {"Magneta", "Magneta"},
        {"Yellow", "Yellow"},
        {"White", "White"},
        {"Gray", "Gray"},
        {"LightBlue", "Light Blue"},
        {"LightGreen", "Light Green"},
        {"LightCyan", "Light Cyan"},
        {"LightRed", "Light Red"},
        {"LightMagneta", "Light Magneta"},
        {"LightYellow", "Light Yellow"},
        {"LightWhite", "Bright White"},
    };
    const MenuItem& menu = ColorMenuForm::ColorMenu();
    EXPECT_EQ(menu.name, "Fill");
    EXPECT_EQ(menu.caption, "&Color");
    EXPECT_FALSE(menu.onClick) << "it opens a dropdown";
    // Guards the loop below, which indexes both lists with the same number.
    ASSERT_EQ(menu.items.size(), std::size(items));
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(menu.items[i].name, items[i].name);
        EXPECT_EQ(menu.items[i].caption, items[i].caption);
        EXPECT_EQ(menu.items[i].caption.find('&'), std::string::npos) << "no access keys";
        // Each entry is a leaf: it has a handler and no items of its own, the reverse of the menu
        // entry above it.
        EXPECT_TRUE(menu.items[i].onClick);
        EXPECT_TRUE(menu.items[i].items.empty());
    }
}

TEST(ColorMenu, ItemNumberNStoresPaletteIndexNAndDoesNothingElse)
{
    RecordingPlatform platform;
    Program program{platform};
    ColorOnlyForm& form = ShowForm<ColorOnlyForm>();
    RecordingWindow& window = *platform.Window("Colors");
    // Taken before any click, to show at the end that choosing a colour leaves the form's pen
    // alone.
    const Pen penBefore{form.PenColor(), form.PenWidth()};

    const auto& items = ColorMenuForm::ColorMenu().items;
    // Backwards as well as forwards, so that no item merely steps the index on.
    for (const bool reverse : {false, true}) {
        // The second pass starts at item 15, just where the first one ended. A handler that added
        // one would give 16 there, and one that stores its own number gives 15 again.
        for (std::size_t n = 0; n < items.size(); ++n) {
            const std::size_t i = reverse ? items.size() - 1 - n : n;
            SCOPED_TRACE(items[i].caption);
            window.listener.Command(items[i].onClick);
            // The list counts from 0 and the palette index from 1, so Blue at place 0 stores 1 and
            // no item stores index 0.
            EXPECT_EQ(form.ColorIndex, static_cast<int>(i) + 1);
        }
    }
    EXPECT_TRUE(platform.ops.empty());
    EXPECT_EQ((Pen{form.PenColor(), form.PenWidth()}), penBefore);
}

TEST(ColorMenu, CaptionsNameThePaletteEntriesByIndex)
{
    // "White" is the light grey of index 7; the pure white of 15 is "Bright White".
    const auto& items = ColorMenuForm::ColorMenu().items;
    RecordingPlatform platform;
    Program program{platform};
    ColorOnlyForm& form = ShowForm<ColorOnlyForm>();
    RecordingWindow& window = *platform.Window("Colors");
    // Picks plain colours and their light partners, which lie eight places apart: Blue is index 1
    // with 128 in its blue part, Light Blue index 9 with 255.
    const struct {
        const char* caption;
        Color color;
    } cases[] = {{"White", {192, 192, 192}}, {"Bright White", {255, 255, 255}},
                 {"Yellow", {128, 128, 0}},  {"Light Yellow", {255, 255, 0}},
                 {"Blue", {0, 0, 128}},      {"Light Blue", {0, 0, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const auto item = std::find_if(items.begin(), items.end(),
                                       [&](const MenuItem& m) { return m.caption == c.caption; });
        // Stops the test on a caption that is not in the menu, since the end iterator must not be
        // dereferenced below.
        ASSERT_NE(item, items.end());
        window.listener.Command(item->onClick);
        EXPECT_EQ(PaletteColor(form.ColorIndex), c.color);
    }
}

} // namespace
