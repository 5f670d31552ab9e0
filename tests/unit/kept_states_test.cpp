/*
 * Checks how a window reacts to the state lists its window manager writes: which missing states to
 * ask for again, and when to ask for the design size instead. Each case feeds a fresh rule a
 * sequence of readings, because the answer depends on what was held and asked before. The second
 * test follows the design size through its retries.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "platform/rules/KeptStates.h"

// Kept outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup, and
// a failed comparison prints the steps in words.
void PrintTo(const KeptStates::Steps& steps, std::ostream* out)
{
    *out << "{ask again:" << (steps.askAgain.fullScreen ? " full screen" : "")
         << (steps.askAgain.maximized ? " maximized" : "")
         << (steps.askAgain.skipTaskbar ? " skip taskbar" : "")
         << (steps.designSize ? "; design size" : "") << "}";
}

namespace {

using States = KeptStates::States;
using Steps = KeptStates::Steps;

// These three are what a window wants; the constants after them are what a reading finds. Some are
// equal in value, but they stand on opposite sides of the rule.
constexpr States kDisplay{.fullScreen = true, .skipTaskbar = true};
constexpr States kMenuWindow{.maximized = true};
constexpr States kDialog{.skipTaskbar = true};

constexpr States kNone{};
constexpr States kFullScreen{.fullScreen = true, .skipTaskbar = true};
constexpr States kSkipOnly{.skipTaskbar = true};
constexpr States kFullScreenOnly{.fullScreen = true};
constexpr States kMaximized{.maximized = true};

constexpr Steps kNothing{};
constexpr Steps kAskFullScreen{.askAgain = {.fullScreen = true}};
constexpr Steps kAskMaximized{.askAgain = {.maximized = true}};
constexpr Steps kAskSkipTaskbar{.askAgain = {.skipTaskbar = true}};
constexpr Steps kAskBoth{.askAgain = {.fullScreen = true, .skipTaskbar = true}};
constexpr Steps kDesignSize{.designSize = true};

// One list the window manager wrote (or, with none, deleted), and what follows.
struct Reading {
    // Empty stands for a deleted list, which is different from kNone, a list that is present but
    // holds none of the states.
    std::optional<States> now;
    Steps steps;
};

// A state missing from the start is asked for once. After being held, full screen and maximized
// are not asked for again when lost, while skip taskbar still gets its single request. A deleted
// list resets this: the next reading without full screen is a state to ask for, not a departure
// that calls for the design size.
TEST(KeptStates, AStateMissingIsAskedOnceAndOneLostAfterItWasHeldStaysLost)
{
    const struct {
        const char* name;
        States wanted;
        std::vector<Reading> readings;
    } cases[] = {
        {"taken on in its states: nothing asked", kDisplay, {{kFullScreen, kNothing}}},
        {"taken on without full screen: asked once, however long it takes",
         kDisplay,
         {{kSkipOnly, kAskFullScreen}, {kSkipOnly, kNothing}, {kFullScreen, kNothing}}},
        {"taken on with neither: both asked in one go",
         kDisplay,
         {{kNone, kAskBoth}, {kNone, kNothing}}},
        {"taken out of full screen once held: the design size, not full screen again",
         kDisplay,
         {{kFullScreen, kNothing}, {kSkipOnly, kDesignSize}, {kSkipOnly, kNothing}}},
        {"full screen again by the window manager, and out again: the design size again",
         kDisplay,
         {{kFullScreen, kNothing},
          {kSkipOnly, kDesignSize},
          {kFullScreen, kNothing},
          {kSkipOnly, kDesignSize}}},
        {"skip taskbar written over later: asked once, never more",
         kDisplay,
         {{kFullScreen, kNothing},
          {kFullScreenOnly, kAskSkipTaskbar},
          {kFullScreen, kNothing},
          {kFullScreenOnly, kNothing}}},
        {"a deleted list is a window manager letting go: no design size, the next weighed afresh",
         kDisplay,
         {{kFullScreen, kNothing},
          {std::nullopt, kNothing},
          {kSkipOnly, kAskFullScreen},
          {kFullScreen, kNothing}}},
        {"the menu window taken on not yet maximized: asked once",
         kMenuWindow,
         {{kNone, kAskMaximized}, {kNone, kNothing}, {kMaximized, kNothing}}},
        {"the menu window restored by the user: stays restored",
         kMenuWindow,
         {{kMaximized, kNothing}, {kNone, kNothing}, {kNone, kNothing}}},
        {"the dialog's skip taskbar: asked once, full screen never",
         kDialog,
         {{kNone, kAskSkipTaskbar}, {kNone, kNothing}}},
        {"a window asking for nothing asks nothing",
         kNone,
         {{kFullScreen, kNothing}, {kNone, kNothing}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptStates kept(c.wanted);
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            SCOPED_TRACE("reading " + std::to_string(i));
            const Reading& reading = c.readings[i];
            if (reading.now) {
                EXPECT_EQ(kept.Read(*reading.now), reading.steps);
            } else {
                // Nothing is returned to compare here, so the steps listed beside an empty reading
                // are not checked; the effect shows in the readings that follow.
                kept.Deleted();
            }
        }
    }
}

TEST(KeptStates, TheDesignSizeIsAskedAtMostThreeTimesAndNotOnceItIsTaken)
{
    KeptStates refused(kDisplay);
    // Full screen has to be held first. Without this reading, the next one would ask for full
    // screen instead of the design size.
    refused.Read(kFullScreen);
    ASSERT_EQ(refused.Read(kSkipOnly), kDesignSize); // the first ask
    EXPECT_TRUE(refused.DesignSizeAgain(false));
    EXPECT_TRUE(refused.DesignSizeAgain(false));
    // The ask made by Read counts towards the limit, so two repeats are allowed and the third call
    // is turned down.
    EXPECT_FALSE(refused.DesignSizeAgain(false)) << "three asks in all";

    KeptStates taken(kDisplay);
    taken.Read(kFullScreen);
    taken.Read(kSkipOnly);
    EXPECT_FALSE(taken.DesignSizeAgain(true));
    EXPECT_FALSE(taken.DesignSizeAgain(false)) << "once taken, a later size is the user's";

    KeptStates backInFullScreen(kDisplay);
    backInFullScreen.Read(kFullScreen);
    backInFullScreen.Read(kSkipOnly);
    backInFullScreen.Read(kFullScreen);
    EXPECT_FALSE(backInFullScreen.DesignSizeAgain(false)) << "full screen's size is no refusal";

    KeptStates neverLeft(kDisplay);
    neverLeft.Read(kFullScreen);
    EXPECT_FALSE(neverLeft.DesignSizeAgain(false));
}

} // namespace
