#pragma once

#include <algorithm>

#include "common/window/Platform.h"
#include "platform/rules/DeviceUnits.h"

// Where the primitives land in whole pixels, as both canvases draw them.

// X measures arcs in 64ths of a degree.
inline constexpr int fullCircle = 360 * 64;
// A round shape's corner stays inside X's coordinate range even at the largest size.
inline constexpr int largestRadius = DeviceCoordinateLimit / 2;

struct DevicePoint {
    int x;
    int y;
};

inline DevicePoint ToDevice(PointF point)
{
    return {RoundToPixel(point.x), RoundToPixel(point.y)};
}

inline DevicePoint ToRoundCentre(PointF point)
{
    const auto limit = static_cast<float>(largestRadius);
    return ToDevice({std::clamp(point.x, -limit, limit), std::clamp(point.y, -limit, limit)});
}
