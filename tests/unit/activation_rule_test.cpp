#include <gtest/gtest.h>

#include <vector>

#include "platform/rules/ActivationRule.h"

namespace {

TEST(ActivationRule, AWindowBecomesActiveWhenMappedAndWhenFocusComesFromAnotherOfTheProgram)
{
    enum Event { Mapped, Focused };
    struct Step {
        Event event;
        ActivationRule::WindowId window;
        bool becomesActive;
    };
    constexpr ActivationRule::WindowId main = 11;
    constexpr ActivationRule::WindowId dialog = 22;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"first map, also where no window manager focuses it", {{Mapped, main, true}}},
        {"first map, then the focus the window manager gives it",
         {{Mapped, main, true}, {Focused, main, false}}},
        {"focus from another window of the program, and back",
         {{Mapped, main, true},
          {Mapped, dialog, true},
          {Focused, main, true},
          {Focused, dialog, true}}},
        // Focus leaving for another program reaches no window of ours: when it comes back,
        // it comes to the window that had it.
        {"focus back from another program",
         {{Mapped, main, true},
          {Mapped, dialog, true},
          {Focused, main, true},
          {Focused, main, false}}},
        // A dropdown menu is no window of the program here: closing it gives the focus back
        // to the window it dropped from.
        {"a dropdown closed",
         {{Mapped, main, true}, {Focused, main, false}, {Focused, main, false}}},
        {"focus before any window was mapped comes from another program",
         {{Focused, main, false}, {Mapped, dialog, true}, {Focused, main, true}}},
    };
    for (const auto& c : cases) {
        ActivationRule rule;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const bool active = step.event == Mapped ? rule.FirstMapped(step.window)
                                                     : rule.FocusMovedTo(step.window);
            EXPECT_EQ(active, step.becomesActive) << c.name << ", step " << i;
        }
    }
}

} // namespace
