#include <gtest/gtest.h>

#include "platform/rules/UnheardRequests.h"

namespace {

TEST(UnheardRequests, AWindowManagerThatHearsTheProgramIsAskedForEverything)
{
    const UnheardRequests route = UnheardRequests::For(true, true);
    EXPECT_TRUE(route.askWindowManager);
    EXPECT_FALSE(route.focusItself);
    EXPECT_FALSE(route.maximizedBeforeMap);
    EXPECT_FALSE(route.everyWindowOnTaskbar);
}

TEST(UnheardRequests, UnheardTheProgramWritesItsStatesAndFocusesItselfLeavingTheFocusWhereItIs)
{
    const UnheardRequests route = UnheardRequests::For(true, false);
    EXPECT_FALSE(route.askWindowManager);
    EXPECT_TRUE(route.focusItself);
    // The server ignores a focus taken from a window it trusts, and the window manager would
    // give it to a window of its own choice.
    EXPECT_FALSE(route.takeFocusFirst);
    EXPECT_TRUE(route.maximizedBeforeMap);
    EXPECT_TRUE(route.everyWindowOnTaskbar);
}

TEST(UnheardRequests, WithoutAWindowManagerTheProgramFocusesItselfAfreshAndAsksNothing)
{
    // Whether a root with no window manager hears the program changes nothing.
    for (const bool heard : {true, false}) {
        const UnheardRequests route = UnheardRequests::For(false, heard);
        EXPECT_FALSE(route.askWindowManager);
        EXPECT_TRUE(route.focusItself);
        EXPECT_TRUE(route.takeFocusFirst);
        EXPECT_FALSE(route.maximizedBeforeMap);
        EXPECT_FALSE(route.everyWindowOnTaskbar);
    }
}

} // namespace
