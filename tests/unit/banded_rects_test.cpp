/*
 * Checks BandedRects by expanding both its input and its result into sets of pixels, which must be
 * equal. A set hides overlaps, so the summed area of the result is also held against the pixel
 * count. Neighbouring results are then checked for band order, and cases with a known answer are
 * compared rectangle by rectangle.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/rules/BandedRects.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Right and bottom edges are exclusive, so a zero or negative size adds no pixels.
Pixels Covered(const std::vector<PixelRect>& rects)
{
    Pixels pixels;
    for (const PixelRect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

struct Case {
    const char* name;
    std::vector<PixelRect> parts;
    // Where the union is known to take fewer rectangles than given.
    std::vector<PixelRect> expected = {};
};

// In "crossed" the bars share 4 pixels: the bands hold 8 + 20 + 8 = 36, which is 20 + 20 - 4.
const Case cases[] = {
    {"one", {{2, 3, 4, 5}}, {{2, 3, 4, 5}}},
    {"crossed", {{0, 4, 10, 2}, {4, 0, 2, 10}},
     {{4, 0, 2, 4}, {0, 4, 10, 2}, {4, 6, 2, 4}}},
    {"side by side merge", {{0, 0, 5, 5}, {5, 0, 5, 5}}, {{0, 0, 10, 5}}},
    {"stacked merge", {{0, 0, 5, 5}, {0, 5, 5, 5}}, {{0, 0, 5, 10}}},
    {"apart in a band", {{0, 0, 2, 2}, {5, 0, 2, 2}}, {{0, 0, 2, 2}, {5, 0, 2, 2}}},
    {"overlapping corners", {{0, 0, 6, 6}, {3, 3, 6, 6}, {1, 1, 2, 2}}},
    {"a gap between bands", {{0, 0, 4, 2}, {0, 5, 4, 2}}, {{0, 0, 4, 2}, {0, 5, 4, 2}}},
    {"empty ones ignored", {{0, 0, 0, 5}, {1, 1, 3, -2}, {7, 7, 1, 1}}, {{7, 7, 1, 1}}},
    {"dots along a diagonal", {{0, 0, 3, 3}, {2, 2, 3, 3}, {4, 4, 3, 3}, {6, 6, 3, 3}}},
    {"nested", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
};

TEST(BandedRects, CoverTheUnionExactlyWithoutOverlapInBandOrder)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelRect> banded = BandedRects(c.parts);
        EXPECT_EQ(Covered(banded), Covered(c.parts));
        long area = 0;
        for (const PixelRect& r : banded) {
            // An empty rectangle would change neither the pixel set nor the area.
            EXPECT_FALSE(r.IsEmpty());
            area += static_cast<long>(r.width) * r.height;
        }
        EXPECT_EQ(area, static_cast<long>(Covered(c.parts).size())) << "rectangles overlap";
        // YX-banded: by band from the top; in a band the same top and height, from the left,
        // not touching.
        for (std::size_t i = 1; i < banded.size(); ++i) {
            const PixelRect& a = banded[i - 1];
            const PixelRect& b = banded[i];
            if (a.y == b.y) {
                EXPECT_EQ(a.height, b.height);
                // Strict, because touching neighbours must come back merged: 0 + 5 < 5 fails.
                EXPECT_LT(a.x + a.width, b.x);
            } else {
                EXPECT_GE(b.y, a.y + a.height);
            }
        }
        // Cases without an expected list rely on the checks above alone.
        if (!c.expected.empty()) {
            // A size mismatch ends the whole test here, which keeps the indexing below in range.
            ASSERT_EQ(banded.size(), c.expected.size());
            for (std::size_t i = 0; i < banded.size(); ++i) {
                EXPECT_EQ(banded[i], c.expected[i]) << "part " << i;
            }
        }
    }
}

} // namespace
