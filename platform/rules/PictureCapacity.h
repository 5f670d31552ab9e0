#pragma once

#include <algorithm>

// How large a retained picture is made for an area of a given size. The first picture is
// just the area's size: a dialog or a full-screen window never changes it. One that must grow
// grows in steps, so that dragging a window's edge reallocates it once a step, not at every
// pixel; it never shrinks, so a window made smaller and larger again keeps its picture.
struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

inline constexpr int PictureGrowthStep = 256;
// X's coordinates are 16-bit: no drawable is larger.
inline constexpr int LargestPictureSide = 32767;

// The picture for an area of `shown` size, given the current picture (empty: none yet).
// The current one when it holds the area already.
constexpr PictureSize PictureFor(PictureSize current, PictureSize shown)
{
    const auto side = [](int now, int needed) {
        needed = std::max(needed, 1);
        if (now == 0) {
            return std::min(needed, LargestPictureSide);
        }
        if (needed <= now) {
            return now;
        }
        const int stepped =
            (needed + PictureGrowthStep - 1) / PictureGrowthStep * PictureGrowthStep;
        return std::min(stepped, LargestPictureSide);
    };
    if (current.width == 0 || current.height == 0) {
        return {side(0, shown.width), side(0, shown.height)};
    }
    return {side(current.width, shown.width), side(current.height, shown.height)};
}

constexpr bool Holds(PictureSize picture, PictureSize shown)
{
    return shown.width <= picture.width && shown.height <= picture.height;
}
