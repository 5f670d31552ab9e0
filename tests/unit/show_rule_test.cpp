/*
 * Checks what showing a window calls for at each stage: mapping it the first time, nothing while
 * that map is pending, and bringing it to the front once mapped. The first map also decides
 * whether focus must be asked for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/rules/ShowRule.h"

namespace {

using Step = ShowRule::Step;

TEST(ShowRule, AShowBeforeTheFirstMapAsksNothingAndOneAfterItBringsTheWindowToTheFront)
{
    ShowRule rule;
    EXPECT_EQ(rule.Shown(), Step::Map);
    // Shown again by the same key's press and typed character, before the map came back.
    EXPECT_EQ(rule.Shown(), Step::Nothing);
    EXPECT_EQ(rule.Shown(), Step::Nothing);
    rule.FirstMapped(7, 7);
    EXPECT_EQ(rule.Shown(), Step::Front);
    EXPECT_EQ(rule.Shown(), Step::Front);
}

TEST(ShowRule, FocusAskedOnTheFirstMapOnlyWhereTheWindowManagerDidNotGiveIt)
{
    constexpr ShowRule::WindowId dialog = 22;
    constexpr ShowRule::WindowId display = 11;
    const struct {
        const char* name;
        ShowRule::WindowId focused;
        bool asked;
    } cases[] = {
        {"focused by the window manager as it mapped it", dialog, false},
        {"the focus left on the window it belongs to", display, true},
        {"no window focused", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowRule rule;
        rule.Shown();
        // The answer is true unless the focused window is the one just mapped; an id of 0, for no
        // focus, counts as different.
        EXPECT_EQ(rule.FirstMapped(dialog, c.focused), c.asked);
    }
}

} // namespace
