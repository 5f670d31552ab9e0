#include "common/window/Numbers.h"

#include <cmath>
#include <limits>

std::int16_t RoundToInteger(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    if (value <= lowest) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<std::int16_t>::max();
    }
    // The default floating-point environment rounds to nearest, ties to even.
    return static_cast<std::int16_t>(std::nearbyint(value));
}

float RandomSequence::Next()
{
    // xorshift64*: small, fast and fully determined by its seed.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t bits = (state_ * 0x2545F4914F6CDD1DULL) >> 40;
    return static_cast<float>(bits) * 0x1p-24f;
}
