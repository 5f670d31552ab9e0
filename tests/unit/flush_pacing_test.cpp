/*
 * Checks the rule that decides after which flushes a program waits for the server, by adding up
 * copied pixels until they reach a picture's worth.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/rules/FlushPacing.h"

namespace {

constexpr long kPicture = 100;

TEST(FlushPacing, WaitsForTheServerEveryPicturesWorthCopied)
{
    const struct {
        const char* name;
        std::vector<long> flushes; // the pixels each copies
        std::vector<bool> due;     // after each: wait for the last marker and send the next
    } cases[] = {
        {"whole pictures, as a display's frames: each waits for the one before",
         {100, 100, 100},
         {true, true, true}},
        {"dots, as pumped one at a time: once a picture's worth",
         {40, 40, 40, 40, 40, 40},
         {false, false, true, false, false, true}},
        {"nothing copied waits for nothing", {0, 0, 100, 0}, {false, false, true, false}},
        {"more than a picture at once is due once, and counts afresh",
         {250, 60, 40},
         {true, false, true}},
    };
    for (const auto& c : cases) {
        FlushPacing pacing;
        for (std::size_t i = 0; i < c.flushes.size(); ++i) {
            // Reaching the threshold exactly is enough, and the excess is dropped rather than
            // carried over. Flushes of 40 are due at 120; the count then restarts at 0, so the
            // fifth flush, at 80, is not due.
            EXPECT_EQ(pacing.MarkerDue(c.flushes[i], kPicture), c.due[i])
                << c.name << ", flush " << i;
        }
    }
}

} // namespace
