#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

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

// Outside this range a resolution is no real screen's.
inline bool IsPlausibleDpi(double dpi)
{
    const double wholeDpi = std::round(dpi);
    return wholeDpi >= 30 && wholeDpi <= 600;
}

// The server reports its resolution through a size in whole millimetres, so 96 dpi comes
// back as 95.98: the nearest whole dpi is what was meant. Where the resolution is no real
// one, 96 dpi (15 twips a pixel) is the usual screen.
inline double TwipsPerPixelForDpi(double dpi)
{
    constexpr double twipsPerInch = 1440;
    constexpr double usualTwipsPerPixel = 15;
    if (!IsPlausibleDpi(dpi)) {
        return usualTwipsPerPixel;
    }
    return twipsPerInch / std::round(dpi);
}

// The Xft.dpi entry of the X resources ("name:\tvalue" lines), where desktops that scale
// publish their resolution while the server stays at 96.
inline std::optional<double> XftDpiFromResources(std::string_view resources)
{
    constexpr std::string_view blanks = " \t";
    while (!resources.empty()) {
        const std::size_t end = std::min(resources.find('\n'), resources.size());
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        name.remove_prefix(std::min(name.find_first_not_of(blanks), name.size()));
        name = name.substr(0, name.find_last_not_of(blanks) + 1);
        value.remove_prefix(std::min(value.find_first_not_of(blanks), value.size()));
        if (name != "Xft.dpi") {
            continue;
        }
        double dpi = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        if (error != std::errc{}) {
            return std::nullopt;
        }
        return dpi;
    }
    return std::nullopt;
}

// The desktop's resolution where it gives a real one, else the server's.
inline double ResolutionDpi(std::optional<double> desktopDpi, double serverDpi)
{
    return desktopDpi && IsPlausibleDpi(*desktopDpi) ? *desktopDpi : serverDpi;
}

// A design-time size or position in twips, in whole pixels.
inline int PixelsFromTwips(int twips, double twipsPerPixel)
{
    return RoundToPixel(twips / twipsPerPixel);
}
