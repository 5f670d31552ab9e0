/*
 * Checks the rule that tells the release belonging to a key's automatic repeat from a real one, by
 * looking at an event together with the one after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rules/KeyRepeat.h"

namespace {

TEST(IsRepeatsRelease, OnlyAReleaseBeforeAPressOfTheSameKeyAtTheSameTime)
{
    constexpr unsigned left = 113;
    constexpr unsigned f5 = 71;
    const struct {
        std::string what;
        // Events are written as pressed or not, key, time. Each row expecting false differs from
        // the first row in a single value, so each condition is tested alone.
        KeyEvent first;
        KeyEvent next;
        bool repeats;
    } cases[] = {
        {"a repeat", {false, left, 5000}, {true, left, 5000}, true},
        {"the key pressed again a moment later", {false, left, 5000}, {true, left, 5001}, false},
        {"another key at the same time", {false, left, 5000}, {true, f5, 5000}, false},
        {"another release after it", {false, left, 5000}, {false, left, 5000}, false},
        {"a press, not a release", {true, left, 5000}, {true, left, 5000}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRepeatsRelease(c.first, c.next), c.repeats) << c.what;
    }
}

} // namespace
