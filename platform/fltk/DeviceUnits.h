#pragma once

#include <algorithm>
#include <cmath>

// Pure conversions between the layer's units and the X server's pixels.

// X carries coordinates as 16-bit integers: anything beyond would wrap around.
inline constexpr int DeviceCoordinateLimit = 32000;

// The nearest pixel, halves up, kept inside X's coordinate range.
inline int RoundToPixel(double value)
{
    if (!(value == value)) {
        return 0; // NaN
    }
    const double limit = DeviceCoordinateLimit;
    return static_cast<int>(std::floor(std::clamp(value, -limit, limit) + 0.5));
}

// The server reports its resolution through a size in whole millimetres, so 96 dpi comes
// back as 95.98: the nearest whole dpi is what was meant. Outside a plausible range the
// server has no real idea, and 96 dpi (15 twips a pixel) is the usual screen.
inline double TwipsPerPixelForDpi(double dpi)
{
    constexpr double twipsPerInch = 1440;
    constexpr double usualTwipsPerPixel = 15;
    const double wholeDpi = std::round(dpi);
    if (!(wholeDpi >= 30 && wholeDpi <= 600)) {
        return usualTwipsPerPixel;
    }
    return twipsPerInch / wholeDpi;
}

// A design-time size or position in twips, in whole pixels.
inline int PixelsFromTwips(int twips, double twipsPerPixel)
{
    return RoundToPixel(twips / twipsPerPixel);
}
