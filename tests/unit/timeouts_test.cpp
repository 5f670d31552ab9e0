#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/fltk/Timeouts.h"

namespace {

using namespace std::chrono_literals;
using Clock = Timeouts::Clock;

// The clock the timeouts read: it moves only when a test moves it.
const Clock::time_point start = Clock::time_point{} + 1h;
Clock::time_point now = start;

Clock::time_point TestNow() { return now; }

void Count(void* runs) { ++*static_cast<int*>(runs); }

struct Step {
    std::chrono::milliseconds at; // from when the timeout was added
    int runsBy;                   // how many times it has run once RunDue returned at `at`
};

struct ScheduleCase {
    std::string name;
    bool repeating;
    std::chrono::milliseconds delay; // the period of a repeating one
    std::vector<Step> steps;
};

void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << c.name; }

class TimeoutSchedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(TimeoutSchedule, RunsWhenDueAndOnlyThen)
{
    const ScheduleCase& c = GetParam();
    now = start;
    Timeouts timeouts(&TestNow);
    int runs = 0;
    const double seconds = std::chrono::duration<double>(c.delay).count();
    if (c.repeating) {
        timeouts.AddRepeating(seconds, &Count, &runs);
    } else {
        timeouts.Add(seconds, &Count, &runs);
    }
    for (const Step& step : c.steps) {
        now = start + step.at;
        timeouts.RunDue();
        EXPECT_EQ(runs, step.runsBy) << "at " << step.at.count() << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, TimeoutSchedule,
    testing::Values(
        ScheduleCase{"OnceRunsOnceWhenDue", false, 50ms, {{49ms, 0}, {50ms, 1}, {500ms, 1}}},
        ScheduleCase{
            "RepeatingOnTime", true, 100ms, {{99ms, 0}, {100ms, 1}, {199ms, 1}, {200ms, 2}}},
        // Run 30 ms late, the next run is still due at 200 ms, not 230: the ticks keep
        // their period on average whatever the handlers and the loop cost.
        ScheduleCase{"RepeatingRunLateKeepsItsSchedule",
                     true,
                     100ms,
                     {{130ms, 1}, {199ms, 1}, {200ms, 2}, {330ms, 3}, {399ms, 3}, {400ms, 4}}},
        // Three periods late, the runs missed are dropped, not run in a burst: one run, and
        // the next a whole period after it.
        ScheduleCase{"RepeatingRunsMissedAreSkipped",
                     true,
                     100ms,
                     {{350ms, 1}, {449ms, 1}, {450ms, 2}, {550ms, 3}}}),
    [](const auto& info) { return info.param.name; });

TEST(Timeouts, RemovedBeforeItIsDueNeverRuns)
{
    now = start;
    Timeouts timeouts(&TestNow);
    int once = 0;
    int repeating = 0;
    timeouts.Add(0.05, &Count, &once);
    timeouts.AddRepeating(0.05, &Count, &repeating);
    timeouts.Remove(&Count, &once);
    now = start + 1s;
    timeouts.RunDue();
    EXPECT_EQ(once, 0);
    EXPECT_EQ(repeating, 1);
}

} // namespace
