/*
 * Checks the rules that place a window on a desktop of several monitors: which monitor holds a
 * window or a point, which part of it is free for windows, and where a centred window goes. The
 * tests share a few monitor rectangles in desktop coordinates, where a monitor above the primary
 * has a negative y. Results are compared as text, so a failure shows both rectangles.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/rules/MonitorPlacement.h"

namespace {

// Taking an optional lets one function serve both kinds of result, since a plain rectangle
// converts to it. No rectangle becomes "none", so a missing result can be compared like any other.
std::string Describe(const std::optional<PixelRect>& rect)
{
    if (!rect) {
        return "none";
    }
    return std::to_string(rect->width) + "x" + std::to_string(rect->height) + "+" +
           std::to_string(rect->x) + "+" + std::to_string(rect->y);
}

const PixelRect Left{0, 0, 1920, 1080};
const PixelRect Right{1920, 0, 1920, 1080};
const PixelRect Small{3840, 0, 1280, 1024};
// Its bottom edge is at -1080 + 1080 = 0, where Left begins, so the two touch without overlapping.
const PixelRect Above{0, -1080, 1920, 1080};

// Shares are areas of overlap. The window at x = 1600 has 320 columns on either side of 1920, a
// tie that the order of the list settles. In the case with three monitors, the first two hold 320
// * 380 = 121600 pixels each and the third 640 * 100 = 64000.
TEST(MonitorHoldingMost, TheLargestShareWinsATieGoesToTheFirstListedAndNoShareToNone)
{
    const struct {
        const char* what;
        PixelRect window;
        std::vector<PixelRect> monitors;
        std::optional<PixelRect> holder;
    } cases[] = {
        {"wholly on one", {100, 100, 640, 480}, {Left, Right}, Left},
        {"wholly on the second", {2000, 100, 640, 480}, {Left, Right}, Right},
        {"mostly on the second", {1800, 100, 640, 480}, {Left, Right}, Right},
        {"mostly on the first", {1500, 100, 640, 480}, {Left, Right}, Left},
        {"half and half: the first listed", {1600, 100, 640, 480}, {Left, Right}, Left},
        {"half and half, listed the other way", {1600, 100, 640, 480}, {Right, Left}, Right},
        {"a tie of two of three, the third holding less",
         {1600, 700, 640, 480},
         {Left, Right, {0, 1080, 3840, 1080}},
         Left},
        {"the smaller monitor holding more", {3600, 100, 640, 480}, {Left, Right, Small}, Small},
        {"over the top edge: the monitor above", {100, -400, 640, 480}, {Left, Above}, Above},
        {"off every monitor", {6000, 100, 640, 480}, {Left, Right}, std::nullopt},
        {"touching an edge only", {-640, 100, 640, 480}, {Left, Right}, std::nullopt},
        {"no monitors", {100, 100, 640, 480}, {}, std::nullopt},
        {"an empty window", {100, 100, 0, 480}, {Left, Right}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(MonitorHoldingMost(c.window, c.monitors)), Describe(c.holder)) << c.what;
    }
}

// A monitor's right and bottom edges are outside it: x = 1919 is still Left, 1920 is Right, and y
// = 1080 is on none. Neighbours therefore never both claim a point.
TEST(MonitorAt, APointBelongsToTheMonitorWhoseAreaHoldsIt)
{
    const std::vector<PixelRect> monitors{Left, Right, Above};
    const struct {
        const char* what;
        int x;
        int y;
        std::optional<PixelRect> monitor;
    } cases[] = {
        {"the origin", 0, 0, Left},
        {"the first's last column", 1919, 500, Left},
        {"the shared edge: the right's first column", 1920, 500, Right},
        {"above the primary", 10, -1, Above},
        {"below every monitor", 10, 1080, std::nullopt},
        {"left of every monitor", -1, 500, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(MonitorAt(c.x, c.y, monitors)), Describe(c.monitor)) << c.what;
    }
}

// The result is the overlap of the monitor and the desktop's single box. Where nothing overlaps,
// the whole monitor is used instead of an empty area: a box ending at x = 3840 stops just where
// Small starts.
TEST(WorkAreaOf, TheMonitorsShareOfTheDesktopsWorkAreaOrTheWholeMonitor)
{
    const struct {
        const char* what;
        PixelRect monitor;
        std::optional<PixelRect> desktop;
        PixelRect area;
    } cases[] = {
        {"no work area given", Right, std::nullopt, Right},
        {"a panel along the top of both",
         Right,
         PixelRect{0, 30, 3840, 1050},
         {1920, 30, 1920, 1050}},
        {"a panel on the first only, one box over both",
         Left,
         PixelRect{0, 0, 3840, 1040},
         {0, 0, 1920, 1040}},
        {"a box reaching past every monitor",
         Small,
         PixelRect{0, 0, 5120, 1080},
         {3840, 0, 1280, 1024}},
        {"a box that misses the monitor", Small, PixelRect{0, 0, 3840, 1080}, Small},
        {"an empty box", Left, PixelRect{0, 0, 0, 0}, Left},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(WorkAreaOf(c.monitor, c.desktop)), Describe(c.area)) << c.what;
    }
}

// Half of the space left over goes before the window, counted from the area's own corner: 30 +
// (1050 - 200) / 2 = 455. A width of 401 leaves 1519 pixels, split into 759 on the left and 760 on
// the right.
TEST(CentredIn, TheWindowsCornerPutsItsMiddleOnTheAreasMiddle)
{
    const struct {
        const char* what;
        PixelRect area;
        int width;
        int height;
        PixelRect place;
    } cases[] = {
        {"on the primary", Left, 400, 200, {760, 440, 400, 200}},
        {"on a monitor right of it, below a panel",
         {1920, 30, 1920, 1050},
         400,
         200,
         {2680, 455, 400, 200}},
        {"on a monitor above the primary", Above, 400, 200, {760, -640, 400, 200}},
        {"an odd pixel left over goes right and below", Left, 401, 201, {759, 439, 401, 201}},
        {"the area's own size", Small, 1280, 1024, Small},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(CentredIn(c.area, c.width, c.height)), Describe(c.place)) << c.what;
    }
}

} // namespace
