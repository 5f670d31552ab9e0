#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "harness/ScreenReader.h"
#include "harness/WindowInspector.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/rules/PixelRect.h"

namespace e2e {

// The smallest rectangle around the pixels `ink` picks within `within` (image coordinates);
// empty where it picks none.
inline Rect InkBox(const Image& image, Rect within, const std::function<bool(Rgb)>& ink)
{
    int left = within.x + within.width;
    int top = within.y + within.height;
    int right = within.x - 1;
    int bottom = within.y - 1;
    for (int y = within.y; y < within.y + within.height; ++y) {
        for (int x = within.x; x < within.x + within.width; ++x) {
            if (ink(image.At(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// Whether two boxes of ink have their edges within `slack` pixels of each other.
inline testing::AssertionResult WithinPixels(const Rect& ours, const Rect& todays, int slack)
{
    const auto near = [&](int a, int b) { return std::abs(a - b) <= slack; };
    if (ours.width > 0 && todays.width > 0 && near(ours.x, todays.x) && near(ours.y, todays.y) &&
        near(ours.x + ours.width, todays.x + todays.width) &&
        near(ours.y + ours.height, todays.y + todays.height)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "ink at " << ours << ", today's at " << todays;
}

inline Rect ToRect(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

// A design's box, in twips, in pixels.
inline PixelRect Place(int left, int top, int width, int height, double twipsPerPixel)
{
    return {PixelsFromTwips(left, twipsPerPixel), PixelsFromTwips(top, twipsPerPixel),
            PixelsFromTwips(width, twipsPerPixel), PixelsFromTwips(height, twipsPerPixel)};
}

} // namespace e2e
