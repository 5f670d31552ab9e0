/*
 * Checks when a request to bring a window to the front is repeated after focus lands on another
 * window. Each case replays timed steps into a new FrontRequest: a request starts the watch, while
 * user input, focus reaching the requested window or one repeat ends it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/rules/FrontRequest.h"

namespace {

TEST(FrontRequest, AskedAgainOnceWhenFocusGoesElsewhereRightAfterTheRequest)
{
    enum Event { Request, Input, Focus };
    struct Step {
        Event event;
        FrontRequest::WindowId window;
        FrontRequest::Milliseconds at;
        FrontRequest::WindowId askedAgain; // for Focus: the window requested again, or 0
    };
    constexpr FrontRequest::WindowId main = 11;
    constexpr FrontRequest::WindowId dialog = 22;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the window manager focuses the clicked window after the request",
         {{Request, dialog, 0, 0}, {Focus, main, 20, dialog}, {Focus, dialog, 30, 0}}},
        {"asked again only once",
         {{Request, dialog, 0, 0}, {Focus, main, 20, dialog}, {Focus, main, 40, 0}}},
        {"the request honoured first",
         {{Request, dialog, 0, 0}, {Focus, dialog, 10, 0}, {Focus, main, 20, 0}}},
        {"the user clicked again meanwhile",
         {{Request, dialog, 0, 0}, {Input, 0, 10, 0}, {Focus, main, 20, 0}}},
        {"focus moved long after", {{Request, dialog, 0, 0}, {Focus, main, 1001, 0}}},
        {"at the end of the watch", {{Request, dialog, 0, 0}, {Focus, main, 1000, dialog}}},
        {"nothing requested", {{Focus, main, 0, 0}, {Focus, dialog, 10, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, so no request carries over from the case before.
        FrontRequest front;
        for (const Step& step : c.steps) {
            switch (step.event) {
            case Request: front.Requested(step.window, step.at); break;
            // Input has no window or time of its own; those fields of the step go unused.
            case Input: front.InputSeen(); break;
            case Focus:
                // The limit is inclusive: after a request at 0, focus moving to main at 1000 still
                // returns dialog, at 1001 it returns 0.
                EXPECT_EQ(front.FocusMovedTo(step.window, step.at), step.askedAgain)
                    << "focus to " << step.window << " at " << step.at;
                break;
            }
        }
    }
}

} // namespace
