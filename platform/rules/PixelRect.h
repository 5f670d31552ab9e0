/*
 * Finds the overlap of two pixel rectangles, their right and bottom edges exclusive, and tests for
 * one by whether that result is empty.
 */
#pragma once

#include <algorithm>

// A rectangle of pixels, empty when its width or height is not positive.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Intersects(const PixelRect& other) const { return !Intersection(other).IsEmpty(); }
    PixelRect Intersection(const PixelRect& other) const
    {
        const int left = std::max(x, other.x);
        const int top = std::max(y, other.y);
        const int right = std::min(x + width, other.x + other.width);
        const int bottom = std::min(y + height, other.y + other.height);
        // Not clamped for rectangles apart: x 0, width 10 against x 20 gives width 10 - 20 = -10,
        // which IsEmpty counts as empty.
        return {left, top, right - left, bottom - top};
    }
};
