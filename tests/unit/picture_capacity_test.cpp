/*
 * Checks the picture size PictureFor picks from the size already held and the area to show. A side
 * that is large enough is kept; one that is too small grows to a multiple of 256, as 1025 does to
 * 1280, up to the largest side allowed.
 */
#include <gtest/gtest.h>

#include "platform/rules/PictureCapacity.h"

namespace {

TEST(PictureFor, TheFirstIsTheAreaThenItGrowsInStepsAndNeverShrinks)
{
    const struct {
        const char* what;
        PictureSize current;
        PictureSize shown;
        PictureSize picture;
    } cases[] = {
        {"the first: just the area", {}, {312, 213}, {312, 213}},
        {"an empty area still has a pixel", {}, {0, 0}, {1, 1}},
        {"held already", {1024, 743}, {1024, 700}, {1024, 743}},
        {"smaller: kept", {1024, 743}, {312, 213}, {1024, 743}},
        {"a pixel wider: a step", {1024, 743}, {1025, 743}, {1280, 743}},
        {"both sides, each to its step", {1024, 743}, {1600, 1175}, {1792, 1280}},
        {"on a step already", {1024, 743}, {1024, 768}, {1024, 768}},
        {"no larger than X allows", {1024, 743}, {40000, 743}, {32767, 743}},
    };
    for (const auto& c : cases) {
        const PictureSize picture = PictureFor(c.current, c.shown);
        EXPECT_EQ(picture, c.picture) << c.what << ": " << picture.width << "x" << picture.height;
        // The width is capped first, since no picture can hold an area 40000 wide.
        EXPECT_TRUE(Holds(picture, {std::min(c.shown.width, LargestPictureSide), c.shown.height}))
            << c.what;
    }
}

} // namespace
