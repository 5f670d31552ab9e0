#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/rules/FullScreenGrant.h"

void PrintTo(FullScreenGrant::Step step, std::ostream* out)
{
    switch (step) {
    case FullScreenGrant::Step::Nothing: *out << "Nothing"; break;
    case FullScreenGrant::Step::Ask: *out << "Ask"; break;
    case FullScreenGrant::Step::Left: *out << "Left"; break;
    }
}

namespace {

using Step = FullScreenGrant::Step;

// One reading of the window's states: before or at its first map, and whether they hold full
// screen; what the rule says to it.
struct Reading {
    enum When { BeforeMap, AtMap, Later } when;
    bool fullScreen;
    Step expected;
};

struct Case {
    const char* name;
    bool wanted;
    std::vector<Reading> readings;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FullScreenGrantTest : public testing::TestWithParam<Case> {};

TEST_P(FullScreenGrantTest, SaysWhatEachReadingOfTheStatesCallsFor)
{
    FullScreenGrant grant(GetParam().wanted);
    int index = 0;
    for (const Reading& reading : GetParam().readings) {
        SCOPED_TRACE("reading " + std::to_string(index++));
        const Step step = reading.when == Reading::AtMap ? grant.Mapped(reading.fullScreen)
                                                         : grant.StatesRead(reading.fullScreen);
        EXPECT_EQ(step, reading.expected);
    }
}

const Case kCases[] = {
    {"WindowManagerThatKeepsTheStateGrantsItAndTakesItAway",
     true,
     {{Reading::BeforeMap, true, Step::Nothing},
      {Reading::AtMap, true, Step::Nothing},
      {Reading::Later, true, Step::Nothing},
      {Reading::Later, false, Step::Left},
      {Reading::Later, false, Step::Nothing}}},
    // Its own states at the map, over the program's, and the program's read after: never
    // full screen, so not left; asked once, and left only once it was granted.
    {"WindowManagerThatWritesItsOwnStatesAtTheMapIsAskedOnce",
     true,
     {{Reading::BeforeMap, true, Step::Nothing},
      {Reading::BeforeMap, false, Step::Nothing},
      {Reading::AtMap, false, Step::Ask},
      {Reading::Later, false, Step::Nothing},
      {Reading::Later, true, Step::Nothing},
      {Reading::Later, false, Step::Left}}},
    {"TakenOutByTheWindowManagerIsNotAskedAgain",
     true,
     {{Reading::AtMap, true, Step::Nothing},
      {Reading::Later, false, Step::Left},
      {Reading::Later, false, Step::Nothing}}},
    {"WindowThatNeverAskedIsNeitherAskedForItNorLeft",
     false,
     {{Reading::BeforeMap, false, Step::Nothing},
      {Reading::AtMap, false, Step::Nothing},
      {Reading::Later, false, Step::Nothing}}},
    // Made full screen again by the user, say: left again as before.
    {"GrantedAgainAfterLeavingCanBeLeftAgain",
     true,
     {{Reading::AtMap, false, Step::Ask},
      {Reading::Later, true, Step::Nothing},
      {Reading::Later, false, Step::Left},
      {Reading::Later, true, Step::Nothing},
      {Reading::Later, false, Step::Left}}},
};

INSTANTIATE_TEST_SUITE_P(Readings, FullScreenGrantTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
