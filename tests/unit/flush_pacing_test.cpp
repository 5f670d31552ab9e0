#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rules/FlushPacing.h"

namespace {

constexpr long kPicture = 100;

struct Flush {
    long pixels;
    bool waits; // for the marker sent before it
    bool marks; // sends a marker after it
};

// Each flush as the layer makes it: the wait before, when asked (the server then has answered),
// the copy, and the marker after, when asked.
void ExpectFlushes(const std::vector<Flush>& flushes, const std::string& name)
{
    FlushPacing pacing;
    for (std::size_t i = 0; i < flushes.size(); ++i) {
        const Flush& flush = flushes[i];
        const bool waits = pacing.WaitBefore(flush.pixels, kPicture);
        if (waits) {
            pacing.Answered();
        }
        const bool marks = pacing.MarkAfter(flush.pixels, kPicture);
        EXPECT_EQ(waits, flush.waits) << name << ", flush " << i;
        EXPECT_EQ(marks, flush.marks) << name << ", flush " << i;
    }
}

TEST(FlushPacing, WaitsForTheServerOnlyAPictureAhead)
{
    const struct {
        const char* name;
        std::vector<Flush> flushes;
    } cases[] = {
        {"whole pictures, as a display's frames: each waits for the one before",
         {{100, false, true}, {100, true, true}, {100, true, true}}},
        {"dots, as pumped one at a time: a marker every picture's worth, a wait a picture later",
         {{40, false, false},
          {40, false, false},
          {40, false, true},
          {40, false, false},
          {40, false, false},
          {40, true, true}}},
        {"nothing copied waits for nothing and marks nothing",
         {{100, false, true}, {0, false, false}, {0, false, false}, {100, true, true}}},
        {"half a picture after a whole one: the server may have both",
         {{100, false, true}, {50, false, false}, {50, true, true}}},
        {"more than a picture at once marks once",
         {{250, false, true}, {10, false, false}}},
    };
    for (const auto& c : cases) {
        ExpectFlushes(c.flushes, c.name);
    }
}

} // namespace
