/*
 * Checks how PendingDamage gathers marked rectangles until they are shown. Rectangles go in
 * through Add; Parts must then hold the ones not contained in another, and Bounds the smallest
 * rectangle around them. Clear starts the collection afresh. The helpers compare rectangles field
 * by field and without regard to their order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/rules/PendingDamage.h"

namespace {

// The tuple refers to the fields of r instead of copying them, so it must be used while r still
// exists.
auto Key(const PixelRect& r) { return std::tie(r.x, r.y, r.width, r.height); }

std::vector<PixelRect> Sorted(std::vector<PixelRect> rects)
{
    std::sort(rects.begin(), rects.end(),
              [](const PixelRect& a, const PixelRect& b) { return Key(a) < Key(b); });
    return rects;
}

// Sorts both sides first, because the order in which parts are kept is no part of what is being
// checked.
void ExpectSameRects(const std::vector<PixelRect>& actual, const std::vector<PixelRect>& expected,
                     const char* name)
{
    const std::vector<PixelRect> a = Sorted(actual);
    const std::vector<PixelRect> e = Sorted(expected);
    ASSERT_EQ(a.size(), e.size()) << name;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(Key(a[i]), Key(e[i])) << name << ", part " << i;
    }
}

TEST(PendingDamage, KeepsNestedFiguresAsOneRectangleAndOthersExactly)
{
    // Bounds may cover ground that no part covers: {0, 0, 5, 5} and {100, 50, 5, 5} give {0, 0,
    // 105, 55}. A zero or negative side makes a rectangle empty.
    const struct {
        const char* name;
        std::vector<PixelRect> marked;
        std::vector<PixelRect> parts;
        PixelRect bounds;
    } cases[] = {
        {"a smaller figure inside",
         {{0, 0, 100, 100}, {10, 10, 5, 5}},
         {{0, 0, 100, 100}},
         {0, 0, 100, 100}},
        {"a larger figure around",
         {{40, 40, 4, 4}, {30, 30, 20, 20}, {10, 10, 60, 60}},
         {{10, 10, 60, 60}},
         {10, 10, 60, 60}},
        {"the same rectangle twice", {{5, 6, 7, 8}, {5, 6, 7, 8}}, {{5, 6, 7, 8}}, {5, 6, 7, 8}},
        {"two apart",
         {{0, 0, 5, 5}, {100, 50, 5, 5}},
         {{0, 0, 5, 5}, {100, 50, 5, 5}},
         {0, 0, 105, 55}},
        {"overlapping, neither inside",
         {{0, 0, 10, 10}, {5, 5, 10, 10}},
         {{0, 0, 10, 10}, {5, 5, 10, 10}},
         {0, 0, 15, 15}},
        {"one around two apart",
         {{0, 0, 5, 5}, {100, 50, 5, 5}, {-1, -1, 200, 100}},
         {{-1, -1, 200, 100}},
         {-1, -1, 200, 100}},
        {"empty ones ignored",
         {{3, 3, 0, 9}, {4, 4, 2, 2}, {1, 1, 5, -1}},
         {{4, 4, 2, 2}},
         {4, 4, 2, 2}},
    };
    for (const auto& c : cases) {
        PendingDamage damage;
        for (const PixelRect& rect : c.marked) {
            damage.Add(rect);
        }
        ExpectSameRects(damage.Parts(), c.parts, c.name);
        EXPECT_EQ(Key(damage.Bounds()), Key(c.bounds)) << c.name;
        EXPECT_EQ(damage.IsOneRectangle(), c.parts.size() == 1) << c.name;
    }
}

TEST(PendingDamage, StartsAgainEmptyOnceShown)
{
    PendingDamage damage;
    EXPECT_TRUE(damage.IsEmpty());
    // An empty rectangle must not end the empty state, or its origin would stretch later bounds.
    damage.Add({0, 0, 0, 0});
    EXPECT_TRUE(damage.IsEmpty());
    damage.Add({0, 0, 50, 50});
    damage.Add({200, 200, 10, 10});
    damage.Clear();
    EXPECT_TRUE(damage.IsEmpty());
    // The bounds start from the next rectangle, not from what was shown before.
    damage.Add({300, 300, 4, 4});
    EXPECT_EQ(Key(damage.Bounds()), Key(PixelRect{300, 300, 4, 4}));
}

} // namespace
