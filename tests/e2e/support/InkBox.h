#pragma once

#include <algorithm>
#include <functional>

#include "harness/ScreenReader.h"
#include "harness/WindowInspector.h"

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

} // namespace e2e
