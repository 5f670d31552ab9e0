#pragma once

#include <cmath>
#include <vector>

#include "platform/rules/PixelRect.h"

// The pixels of a filled round dot of a whole diameter: for each row from the top, how
// many pixels it covers, centred on the dot. A pixel belongs to the dot when its centre
// lies within the circle, so an odd dot is centred on a pixel (5 gives 3, 5, 5, 5, 3) and
// an even one on a pixel corner (4 gives 2, 4, 4, 2).
inline std::vector<int> DotRowWidths(int diameter)
{
    std::vector<int> rows;
    // Offsets from the centre are whole for an odd diameter and halves for an even one;
    // every square here is a multiple of 1/4, so the roots of exact squares are exact.
    const double centre = (diameter - 1) / 2.0;
    const double radiusSquared = diameter * diameter / 4.0;
    const double offset = (diameter % 2 == 0) ? 0.5 : 0.0;
    for (int row = 0; row < diameter; ++row) {
        const double dy = row - centre;
        const double reach = std::sqrt(radiusSquared - dy * dy);
        // Columns at offset, offset + 1, ... up to reach, on both sides of the centre.
        const int perSide = static_cast<int>(std::floor(reach - offset)) + 1;
        rows.push_back(offset == 0 ? 2 * perSide - 1 : 2 * perSide);
    }
    return rows;
}

// The dot as rectangles relative to its corner, rows of equal width merged into one.
inline std::vector<PixelRect> DotRows(int diameter)
{
    std::vector<PixelRect> shape;
    const std::vector<int> widths = DotRowWidths(diameter);
    for (int row = 0; row < diameter; ++row) {
        const int width = widths[static_cast<std::size_t>(row)];
        if (!shape.empty() && shape.back().width == width) {
            ++shape.back().height;
            continue;
        }
        shape.push_back({(diameter - width) / 2, row, width, 1});
    }
    return shape;
}
