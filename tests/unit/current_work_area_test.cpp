/*
 * Checks how the work area of the current desktop is picked from two lists of numbers that may be
 * empty, cut short or out of range. Each case gives both lists and expects either a box kept
 * within 16-bit limits or none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/rules/CurrentWorkArea.h"

namespace {

// Whatever another client wrote on the root, the box comes from inside the list or there is none.
TEST(CurrentWorkArea, OnlyAWholeBoxOfTheCurrentDesktopAndWithinXsCoordinates)
{
    // Four values make one desktop's box, x, y, width and height, so desktop 1 starts at index 4.
    const std::vector<long> twoDesktops{0, 20, 1024, 748, 10, 0, 1014, 768};
    // Positions are signed 32-bit values, so 0xFFFFFFCE is -50, while 0xFFFFFFFF as a width is
    // huge and is cut to 65535. Desktop 0x40000000 times 4 would wrap to 0 in 32 bits and wrongly
    // pick the first box.
    const struct {
        const char* what;
        std::vector<long> current;
        std::vector<long> areas;
        std::optional<PixelRect> work;
    } cases[] = {
        {"no current desktop: the first", {}, twoDesktops, PixelRect{0, 20, 1024, 748}},
        {"the second desktop", {1}, twoDesktops, PixelRect{10, 0, 1014, 768}},
        {"no work area", {0}, {}, std::nullopt},
        {"neither", {}, {}, std::nullopt},
        {"a desktop past the list", {2}, twoDesktops, std::nullopt},
        {"the largest cardinal, no work area", {0xFFFFFFFFL}, {}, std::nullopt},
        {"the largest cardinal", {0xFFFFFFFFL}, twoDesktops, std::nullopt},
        {"the largest cardinal, sign-extended", {-1}, twoDesktops, std::nullopt},
        {"a quarter of the cardinals, where four times it wraps", {0x40000000L}, twoDesktops,
         std::nullopt},
        {"a box cut short", {1}, {0, 0, 1024, 768, 0, 0, 1024}, std::nullopt},
        {"an empty box", {0}, {0, 0, 0, 768}, std::nullopt},
        {"the largest width", {0}, {0, 0, 0xFFFFFFFFL, 768}, PixelRect{0, 0, 65535, 768}},
        {"a negative position", {0}, {-50, 0xFFFFFFCEL, 100, 100}, PixelRect{-50, -50, 100, 100}},
        {"far out: kept to 16 bits", {0},
         {0x7FFFFFF0L, 0x80000000L, 0x7FFFFFF0L, 0xFFFFFFF0L},
         PixelRect{32767, -32768, 65535, 65535}},
    };
    for (const auto& c : cases) {
        const std::optional<PixelRect> work = CurrentWorkArea(c.current, c.areas);
        // An empty result is printed as zeros, since an empty optional must not be read through.
        EXPECT_EQ(work, c.work) << c.what << ": " << (work ? work->x : 0) << ","
                                << (work ? work->y : 0) << " " << (work ? work->width : 0) << "x"
                                << (work ? work->height : 0);
    }
}

} // namespace
