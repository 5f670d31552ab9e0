#pragma once

#include <cstdint>

// Rounds half to even and clamps to the 16-bit range; NaN gives 0.
std::int16_t RoundToInteger(double value);

// The process's pseudo-random sequence: a fixed seed, so every run gives the same values.
// Each value is 24 random bits times 2^-24: exact in single precision, in [0, 1), never 1.
class RandomSequence {
public:
    float Next();

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};
