#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "platform/rules/Withdrawal.h"

void PrintTo(Withdrawal::Step step, std::ostream* out)
{
    switch (step) {
    case Withdrawal::Step::Wait: *out << "Wait"; break;
    case Withdrawal::Step::MapAgain: *out << "MapAgain"; break;
    case Withdrawal::Step::TakeOutAndMap: *out << "TakeOutAndMap"; break;
    case Withdrawal::Step::AskFullScreen: *out << "AskFullScreen"; break;
    case Withdrawal::Step::Activate: *out << "Activate"; break;
    }
}

namespace {

using Manager = Withdrawal::Manager;
using Standing = Withdrawal::Standing;
using Step = Withdrawal::Step;

// How the window stands at each look.
constexpr Standing kUnmapped{Manager::None, false, true, false};
constexpr Standing kInHiddenWindow{Manager::None, false, false, false};
constexpr Standing kInShownWindow{Manager::None, true, false, false};
constexpr Standing kShownUnmanaged{Manager::None, true, true, false};
constexpr Standing kFramedNotYetShown{Manager::Normal, false, false, false};
constexpr Standing kManagedWindowed{Manager::Normal, true, false, false};
constexpr Standing kManagedFullScreen{Manager::Normal, true, false, true};
constexpr Standing kMinimized{Manager::Iconic, false, false, false};

TEST(Withdrawal, MappedAgainOnceThenFullScreenAskedOnceThenToTheFront)
{
    struct Look {
        std::optional<bool> letGoInOtherWindow; // the window manager let go first
        Standing standing;
        Step step;
    };
    const struct {
        const char* name;
        bool wantsFullScreen;
        std::vector<Look> looks;
    } cases[] = {
        {"unmapped: mapped again once, then to the front",
         true,
         {{false, kUnmapped, Step::MapAgain},
          {{}, kUnmapped, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate},
          {{}, kManagedFullScreen, Step::Wait}}},
        {"in another client's hidden window: taken out onto the root",
         true,
         {{true, kInHiddenWindow, Step::TakeOutAndMap}, {{}, kManagedFullScreen, Step::Activate}}},
        {"in another client's shown window: taken out all the same",
         true,
         {{true, kInShownWindow, Step::TakeOutAndMap}}},
        {"framed anew by the window manager before the look: not taken out of its frame",
         true,
         {{false, kFramedNotYetShown, Step::Wait}, {{}, kManagedFullScreen, Step::Activate}}},
        {"taken on again without full screen: asked once",
         true,
         {{false, kManagedWindowed, Step::AskFullScreen},
          {{}, kManagedWindowed, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"a dialog has no full screen to ask for",
         false,
         {{false, kUnmapped, Step::MapAgain}, {{}, kManagedWindowed, Step::Activate}}},
        {"the window manager ended: left as it stands until the next one takes it on",
         true,
         {{false, kShownUnmanaged, Step::Wait}, {{}, kManagedFullScreen, Step::Activate}}},
        {"minimized meanwhile: its own way back",
         true,
         {{false, kMinimized, Step::Wait}, {{}, kManagedFullScreen, Step::Activate}}},
        {"let go again after it was mapped: mapped again",
         true,
         {{false, kUnmapped, Step::MapAgain}, {false, kUnmapped, Step::MapAgain}}},
        {"nothing let go: nothing done", true, {{{}, kUnmapped, Step::Wait}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Withdrawal withdrawal;
        int look = 0;
        for (const Look& step : c.looks) {
            if (step.letGoInOtherWindow) {
                withdrawal.LetGo(*step.letGoInOtherWindow);
            }
            EXPECT_EQ(withdrawal.Next(step.standing, c.wantsFullScreen), step.step)
                << "look " << look;
            ++look;
        }
    }
}

} // namespace
