#pragma once

#include <algorithm>
#include <vector>

#include "platform/rules/PixelRect.h"

// What of a picture has changed since it was last copied to the window: the union of the
// rectangles marked. Nested figures (the usual case: a dot, a frame of nested boxes) stay one
// rectangle, which is copied as it is; anything else is copied clipped to the union, never
// to more.
class PendingDamage {
public:
    void Add(const PixelRect& rect)
    {
        if (rect.IsEmpty()) {
            return;
        }
        if (parts_.empty()) {
            parts_.push_back(rect);
            bounds_ = rect;
            return;
        }
        // Looking for containment in a long list would cost more than it saves.
        if (parts_.size() <= maxCompared) {
            for (const PixelRect& part : parts_) {
                if (Contains(part, rect)) {
                    return;
                }
            }
            std::erase_if(parts_, [&](const PixelRect& part) { return Contains(rect, part); });
        }
        parts_.push_back(rect);
        bounds_ = parts_.size() == 1 ? rect : Union(bounds_, rect);
    }

    bool IsEmpty() const { return parts_.empty(); }
    bool IsOneRectangle() const { return parts_.size() == 1; }
    // The smallest rectangle that holds every part.
    const PixelRect& Bounds() const { return bounds_; }
    const std::vector<PixelRect>& Parts() const { return parts_; }
    void Clear() { parts_.clear(); }

private:
    static constexpr std::size_t maxCompared = 16;

    static bool Contains(const PixelRect& outer, const PixelRect& inner)
    {
        return inner.x >= outer.x && inner.y >= outer.y &&
               inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    }

    static PixelRect Union(const PixelRect& a, const PixelRect& b)
    {
        const int left = std::min(a.x, b.x);
        const int top = std::min(a.y, b.y);
        const int right = std::max(a.x + a.width, b.x + b.width);
        const int bottom = std::max(a.y + a.height, b.y + b.height);
        return {left, top, right - left, bottom - top};
    }

    std::vector<PixelRect> parts_;
    PixelRect bounds_;
};
