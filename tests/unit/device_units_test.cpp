/*
 * Tests how a screen resolution is chosen and turned into twips per pixel. The desktop's Xft.dpi
 * entry is read from the resource text and preferred to the server's figure if it is plausible. A
 * twip is 1/1440 inch, so the conversion divides 1440 by the dpi.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/rules/DeviceUnits.h"

namespace {

TEST(TwipsPerPixel, FollowTheNearestWholeDpiAndFallBackTo96WhereNoneIsReal)
{
    // 95.98 rounds to 96, and 1440 / 96 is 15. 600.4 still counts as real and gives 1440 / 600 =
    // 2.4, but 29.4 is too low and falls back to 15.
    const struct {
        double dpi;
        double twipsPerPixel;
    } cases[] = {
        {95.98, 15}, // 96 dpi through a size in whole millimetres
        {120, 12},   {144, 10},    {192, 7.5},
        {0, 15}, // no resolution given
        {-96, 15},   {1e9, 15},    {std::numeric_limits<double>::quiet_NaN(), 15},
        {29.4, 15},  {600.4, 2.4},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TwipsPerPixelForDpi(c.dpi), c.twipsPerPixel) << c.dpi << " dpi";
    }
}

TEST(Resolution, IsTheDesktopsXftDpiWhereItGivesARealOneElseTheServers)
{
    const struct {
        std::string resources;
        double serverDpi;
        double dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 96, 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 96, 144},
        {"Xft.dpi: 120.5", 96, 120.5}, // the last line without its newline
        {"Xft.dpi:\t96\n", 192, 96},   // the desktop's word over the server's
        {"", 144, 144},                // absent
        {"Xft.hinting:\t1\n*dpi:\t192\n", 144, 144},
        {"Xft.dpi:\t0\n", 144, 144}, // absurd
        {"Xft.dpi:\t100000\n", 96, 96},
        {"Xft.dpi:\tlarge\n", 120, 120},
        {"Xft.dpi:\n", 120, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("resources \"" + c.resources + "\"");
        EXPECT_DOUBLE_EQ(ResolutionDpi(XftDpiFromResources(c.resources), c.serverDpi), c.dpi);
    }
}

} // namespace
