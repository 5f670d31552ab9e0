#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/rules/PixelRect.h"

// The current desktop's work area from the root's `_NET_CURRENT_DESKTOP` and `_NET_WORKAREA`
// items (four a desktop: x, y, width, height). Any client can set both to anything, so the
// desktop is only an index that has a whole box in the list, and the box is kept within X's
// 16-bit coordinates, where sums of its edges cannot overflow. nullopt where there is no such
// box or it is empty.
inline std::optional<PixelRect> CurrentWorkArea(const std::vector<long>& currentDesktop,
                                                const std::vector<long>& workAreas)
{
    // Items are 32-bit cardinals, whatever the width of long they arrive in.
    const auto cardinal = [](long item) { return static_cast<std::uint32_t>(item); };
    const std::uint32_t desktop = currentDesktop.empty() ? 0 : cardinal(currentDesktop[0]);
    if (desktop >= workAreas.size() / 4) {
        return std::nullopt;
    }
    const auto item = [&](std::size_t i) { return workAreas[std::size_t{desktop} * 4 + i]; };
    // Positions are signed in the protocol; sizes are not.
    const auto position = [&](std::size_t i) {
        return std::clamp<int>(static_cast<std::int32_t>(cardinal(item(i))), INT16_MIN, INT16_MAX);
    };
    const auto size = [&](std::size_t i) {
        return static_cast<int>(std::min<std::uint32_t>(cardinal(item(i)), UINT16_MAX));
    };
    const PixelRect work{position(0), position(1), size(2), size(3)};
    return work.IsEmpty() ? std::nullopt : std::optional(work);
}
