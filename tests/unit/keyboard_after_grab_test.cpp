/*
 * Checks when the keyboard focus must be set again after a grab ends. Each case replays timed
 * steps into a new KeyboardAfterGrab: GrabEnded starts a watch on the main window, and the first
 * keyboard input or the first report of the active window ends it. Only a report that names no
 * active window while main still has the X focus asks for main to be focused again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/rules/KeyboardAfterGrab.h"

namespace {

TEST(KeyboardAfterGrab, FocusedAgainOnlyWhenNoWindowIsActiveRightAfterTheGrabWithTheFocusKept)
{
    enum Event { GrabEnded, Keyboard, Named };
    struct Step {
        Event event;
        KeyboardAfterGrab::Milliseconds at;
        // The defaults let a step leave out trailing fields, so GrabEnded and Keyboard steps list
        // just the event and time.
        KeyboardAfterGrab::WindowId active = 0;  // for Named: the window named active
        KeyboardAfterGrab::WindowId focused = 0; // for Named: the window with the X focus
        KeyboardAfterGrab::WindowId again = 0;   // for Named: the window focused again, or 0
    };
    constexpr KeyboardAfterGrab::WindowId main = 11;
    constexpr KeyboardAfterGrab::WindowId other = 22;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"no window named active, the focus kept", {{GrabEnded, 0}, {Named, 30, 0, main, main}}},
        {"the window still active", {{GrabEnded, 0}, {Named, 30, main, main, 0}}},
        {"the window manager's first word counts: later ones are the user's",
         {{GrabEnded, 0}, {Named, 30, main, main, 0}, {Named, 60, 0, main, 0}}},
        {"focused again only once",
         {{GrabEnded, 0}, {Named, 30, 0, main, main}, {Named, 60, 0, main, 0}}},
        {"the focus went elsewhere", {{GrabEnded, 0}, {Named, 30, 0, other, 0}}},
        {"another window named active", {{GrabEnded, 0}, {Named, 30, other, main, 0}}},
        {"a key came through first", {{GrabEnded, 0}, {Keyboard, 10}, {Named, 30, 0, main, 0}}},
        {"at the end of the watch", {{GrabEnded, 0}, {Named, 2000, 0, main, main}}},
        {"long after the grab", {{GrabEnded, 0}, {Named, 2001, 0, main, 0}}},
        {"no grab ended", {{Named, 30, 0, main, 0}}},
        {"a second grab watched anew",
         {{GrabEnded, 0},
          {Named, 30, main, main, 0},
          {GrabEnded, 5000},
          {Named, 5030, 0, main, main}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardAfterGrab keyboard;
        for (const Step& step : c.steps) {
            switch (step.event) {
            case GrabEnded: keyboard.GrabEnded(main, step.at); break;
            case Keyboard: keyboard.KeyboardSeen(); break;
            case Named:
                // Time counts from the last GrabEnded, limit included: 2000 after it still returns
                // main, 2001 returns 0, and a report at 5030 is only 30 after a grab that ended at
                // 5000.
                EXPECT_EQ(keyboard.ActiveWindowNamed(step.active, step.focused, step.at),
                          step.again)
                    << "active " << step.active << ", focused " << step.focused << " at "
                    << step.at;
                break;
            }
        }
    }
}

} // namespace
