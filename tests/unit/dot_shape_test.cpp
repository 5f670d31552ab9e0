/*
 * Checks the two functions that turn a dot's diameter into pixels, by hand-written small shapes
 * and by a slow count over a range of sizes. The widths per row come first, and the rectangles
 * tested last are those rows with equal neighbours joined.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/rules/DotShape.h"

namespace {

TEST(DotRowWidths, CoverThePixelsWhoseCentreLiesInTheDot)
{
    const struct {
        int diameter;
        std::vector<int> rows;
    } cases[] = {
        {1, {1}},          {2, {2, 2}},          {3, {3, 3, 3}},
        {4, {2, 4, 4, 2}}, {5, {3, 5, 5, 5, 3}}, {6, {4, 6, 6, 6, 6, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DotRowWidths(c.diameter), c.rows) << "diameter " << c.diameter;
    }
}

TEST(DotRowWidths, AgreeWithCountingEveryPixelOfTheSquare)
{
    // Pixel by pixel, in half pixels from the centre, so that every distance is whole.
    for (int diameter = 1; diameter <= 64; ++diameter) {
        std::vector<int> rows;
        for (int row = 0; row < diameter; ++row) {
            int covered = 0;
            for (int column = 0; column < diameter; ++column) {
                const int dx = 2 * column - (diameter - 1);
                const int dy = 2 * row - (diameter - 1);
                // In half pixels the radius equals the diameter, so comparing squares needs no
                // rounding. For diameter 4, row 0 has dy = -3: dx = -1 gives 10 <= 16 and counts,
                // dx = -3 gives 18 and does not, so the row is 2 wide.
                if (dx * dx + dy * dy <= diameter * diameter) {
                    ++covered;
                }
            }
            rows.push_back(covered);
        }
        EXPECT_EQ(DotRowWidths(diameter), rows) << "diameter " << diameter;
    }
}

TEST(DotRows, MergeRowsOfEqualWidthRelativeToTheDotsCorner)
{
    const struct {
        int diameter;
        std::vector<PixelRect> shape;
    } cases[] = {
        {1, {{0, 0, 1, 1}}},
        {4, {{1, 0, 2, 1}, {0, 1, 4, 2}, {1, 3, 2, 1}}},
        {5, {{1, 0, 3, 1}, {0, 1, 5, 3}, {1, 4, 3, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DotRows(c.diameter), c.shape) << "diameter " << c.diameter;
    }
}

} // namespace
