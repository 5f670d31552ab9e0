#pragma once

#include <optional>
#include <vector>

#include "platform/rules/PixelRect.h"

// Which monitor a window belongs to, and where a dialog goes on it.

// The monitor that holds the largest part of `window`; nullopt where it is on none.
inline std::optional<PixelRect> MonitorHoldingMost(const PixelRect& window,
                                                   const std::vector<PixelRect>& monitors)
{
    std::optional<PixelRect> best;
    long bestArea = 0;
    for (const PixelRect& monitor : monitors) {
        const PixelRect shared = monitor.Intersection(window);
        const long area = shared.IsEmpty() ? 0 : long{shared.width} * shared.height;
        if (area > bestArea) {
            bestArea = area;
            best = monitor;
        }
    }
    return best;
}

// The monitor that holds `point`; nullopt where none does.
inline std::optional<PixelRect> MonitorAt(int x, int y, const std::vector<PixelRect>& monitors)
{
    return MonitorHoldingMost({x, y, 1, 1}, monitors);
}

// A monitor's work area: what the desktop's work area leaves of it. The desktop gives one box
// over all its monitors, less the panels; where that box misses the monitor (or there is
// none) the whole monitor is the work area.
inline PixelRect WorkAreaOf(const PixelRect& monitor,
                            const std::optional<PixelRect>& desktopWorkArea)
{
    if (!desktopWorkArea) {
        return monitor;
    }
    const PixelRect left = monitor.Intersection(*desktopWorkArea);
    return left.IsEmpty() ? monitor : left;
}

// The top-left corner of a `width` x `height` window centred in `area`.
inline PixelRect CentredIn(const PixelRect& area, int width, int height)
{
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}
