#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "common/window/Color.h"
#include "platform/rules/ButtonLook.h"
#include "platform/rules/PixelRect.h"

// The menu bar and its dropdowns as rules over rectangles, in the look the programs have
// always had: the bar and each dropdown a raised grey face with the button's two-pixel bevel;
// a title or item highlighted as a navy box with white letters, one text line and a pixel
// above and below it tall; a dropdown under its title, inside the monitor.

inline constexpr Color kMenuHighlight = MakeColor(0, 0, 0x80);
inline constexpr Color kMenuHighlightText = MakeColor(0xFF, 0xFF, 0xFF);

struct DropdownExtent {
    int width = 0;
    int height = 0;
    bool operator==(const DropdownExtent&) const = default;
};

// A highlight's box: the text line (ascent and descent) and a pixel above and below.
inline int MenuLineBox(int lineHeight) { return lineHeight + 2; }

// The titles' boxes on a bar of that height, from each caption's advance: the first 3 pixels
// in, each its advance and 6 pixels either side wide, 4 pixels apart, centred in the bar.
inline std::vector<PixelRect> TitleBoxes(const std::vector<int>& advances, int barHeight,
                                         int lineHeight)
{
    const int height = MenuLineBox(lineHeight);
    const int top = (barHeight - height) / 2;
    std::vector<PixelRect> boxes;
    int x = 3;
    for (const int advance : advances) {
        boxes.push_back({x, top, advance + 12, height});
        x += advance + 16;
    }
    return boxes;
}

// A caption's pen in a title's or item's box: 6 pixels in from the box's left edge for a
// title, 3 for an item (whose box is 3 in from the dropdown's), the line centred (halves
// rounded up).
inline CaptionPen TitlePen(const PixelRect& box, int ascent, int descent)
{
    return {box.x + 6, box.y + (box.height - ascent - descent) / 2 + ascent};
}
inline CaptionPen ItemPen(const PixelRect& box, int ascent, int descent)
{
    return {box.x + 3, box.y + (box.height - ascent - descent) / 2 + ascent};
}

// A dropdown's items go one under another, this far apart: the box and two pixels.
inline int ItemPitch(int lineHeight) { return MenuLineBox(lineHeight) + 2; }

// A dropdown's size for its items' advances: the widest and 11 pixels across, the items'
// pitch each and 3 pixels of bevel down.
inline DropdownExtent DropdownSize(const std::vector<int>& advances, int lineHeight)
{
    const int widest = advances.empty() ? 0 : *std::ranges::max_element(advances);
    return {widest + 11, 3 + static_cast<int>(advances.size()) * ItemPitch(lineHeight)};
}

// An item's highlight box in its dropdown, `width` across.
inline PixelRect ItemBox(std::size_t item, int width, int lineHeight)
{
    return {3, 2 + static_cast<int>(item) * ItemPitch(lineHeight), width - 7,
            MenuLineBox(lineHeight)};
}

// The item a point of the dropdown (its own coordinates) is over: its row of the pitch,
// inside the bevel; none between the bevel and the first or after the last.
inline std::optional<std::size_t> ItemAt(int x, int y, DropdownExtent dropdown, std::size_t items,
                                         int lineHeight)
{
    if (x < 2 || x >= dropdown.width - 2 || y < 2) {
        return std::nullopt;
    }
    const std::size_t row = static_cast<std::size_t>((y - 2) / ItemPitch(lineHeight));
    return row < items ? std::optional<std::size_t>(row) : std::nullopt;
}

// The title a point of the bar is over: its box, widened over the gap to the next.
inline std::optional<std::size_t> TitleAt(int x, int y, const std::vector<PixelRect>& boxes,
                                          int barHeight)
{
    if (y < 0 || y >= barHeight) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (x >= boxes[i].x && x < boxes[i].x + boxes[i].width + 4) {
            return i;
        }
    }
    return std::nullopt;
}

// Where a dropdown goes on the screen: under its title's box (`title`, on the root) at the
// bar's bottom edge (`bar`, on the root), moved left as far as it would cross the monitor's
// right edge; where it would cross the monitor's bottom, above the bar if it fits there, else
// as low as it fits. Never left of or above the monitor.
inline PixelRect DropdownPlace(const PixelRect& bar, const PixelRect& title, DropdownExtent size,
                               const PixelRect& monitor)
{
    const int right = monitor.x + monitor.width;
    const int bottom = monitor.y + monitor.height;
    int x = std::min(title.x, right - size.width);
    int y = bar.y + bar.height;
    if (y + size.height > bottom) {
        y = bar.y - size.height >= monitor.y ? bar.y - size.height : bottom - size.height;
    }
    x = std::max(x, monitor.x);
    y = std::max(y, monitor.y);
    return {x, y, size.width, size.height};
}
