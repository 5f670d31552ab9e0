#pragma once

#include <algorithm>
#include <vector>

#include "platform/rules/PixelRect.h"

// The union of rectangles that may overlap, as rectangles that do not, sorted in bands from
// the top and within a band from the left: the form X takes a clip list in (YXBanded), where
// overlapping rectangles give undefined results. Bands of the same columns one under the
// other stay one rectangle.
inline std::vector<PixelRect> BandedRects(const std::vector<PixelRect>& parts)
{
    std::vector<int> edges;
    for (const PixelRect& part : parts) {
        if (!part.IsEmpty()) {
            edges.push_back(part.y);
            edges.push_back(part.y + part.height);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<PixelRect> banded;
    // The previous band's rectangles, which this band may extend downwards.
    std::size_t previousBand = 0;
    std::vector<std::pair<int, int>> spans;
    for (std::size_t edge = 0; edge + 1 < edges.size(); ++edge) {
        const int top = edges[edge];
        const int bottom = edges[edge + 1];
        spans.clear();
        for (const PixelRect& part : parts) {
            if (!part.IsEmpty() && part.y <= top && part.y + part.height >= bottom) {
                spans.emplace_back(part.x, part.x + part.width);
            }
        }
        std::sort(spans.begin(), spans.end());
        std::vector<PixelRect> band;
        for (const auto& [left, right] : spans) {
            if (!band.empty() && left <= band.back().x + band.back().width) {
                band.back().width = std::max(band.back().width, right - band.back().x);
            } else {
                band.push_back({left, top, right - left, bottom - top});
            }
        }
        // The same columns right under the band before: that band grows instead.
        const std::size_t before = banded.size() - previousBand;
        bool continues = !band.empty() && before == band.size() &&
                         banded[previousBand].y + banded[previousBand].height == top;
        for (std::size_t i = 0; continues && i < band.size(); ++i) {
            const PixelRect& above = banded[previousBand + i];
            continues = above.x == band[i].x && above.width == band[i].width;
        }
        if (continues) {
            for (std::size_t i = 0; i < band.size(); ++i) {
                banded[previousBand + i].height += bottom - top;
            }
        } else if (!band.empty()) {
            previousBand = banded.size();
            banded.insert(banded.end(), band.begin(), band.end());
        }
    }
    return banded;
}
