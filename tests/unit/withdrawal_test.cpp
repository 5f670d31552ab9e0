/*
 * Plays series of looks at a window through a Withdrawal and checks the step it answers to each.
 * LetGo records that the window was given up and from where; Next then takes the window's present
 * standing and whether full screen is wanted, and returns what to do. The answer also depends on
 * earlier calls: an unmapped window gets MapAgain once, then Wait, until another LetGo.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "platform/rules/Withdrawal.h"

// Google Test finds this through the namespace that holds Withdrawal, so it stays outside the
// unnamed one below; otherwise a failed look would not show its step by name.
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
constexpr Withdrawal::WindowId kHolder = 0x800001; // another client's window
// A window lying here is expected to be left alone even after LetGo(kHolder): it is taken out only
// while it still lies in the window that LetGo named.
constexpr Withdrawal::WindowId kFrame = 0x400010;  // a window manager's frame
// In order: the window manager's state for it, whether it shows, whether it lies directly on the
// root, the window it lies in (0 on the root), whether it is full screen and, last, whether a
// window manager runs.
constexpr Standing kUnmapped{Manager::Withdrawn, false, true, 0, false};
constexpr Standing kInHiddenHolder{Manager::Withdrawn, false, false, kHolder, false};
constexpr Standing kInShownHolder{Manager::Withdrawn, true, false, kHolder, false};
constexpr Standing kShownUnmanaged{Manager::Withdrawn, true, true, 0, false};
// Differs from kShownUnmanaged in the last value alone. The answer turns on the past: after
// LetGo(0) by itself it is Wait, but once LetGo(kHolder) has come it is MapAgain, even when a
// LetGo(0) follows.
constexpr Standing kShownUnderRunningManager{Manager::Withdrawn, true, true, 0, false, true};
constexpr Standing kInFrameUnmanaged{Manager::Withdrawn, false, false, kFrame, false};
constexpr Standing kFramedNotYetShown{Manager::Normal, false, false, kFrame, false};
// Enough for Activate when full screen isn't wanted; when it is, this gets AskFullScreen once,
// then Wait until the standing turns full screen.
constexpr Standing kManagedWindowed{Manager::Normal, true, false, kFrame, false};
constexpr Standing kManagedFullScreen{Manager::Normal, true, false, kFrame, true};
constexpr Standing kMinimized{Manager::Iconic, false, false, kFrame, false};

TEST(Withdrawal, MappedAgainOnceThenFullScreenAskedOnceThenToTheFront)
{
    struct Look {
        // Empty means no LetGo before this look; 0 still makes the call, for a window that was not
        // in another client's.
        std::optional<Withdrawal::WindowId> letGo; // the window manager let go first: where from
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
         {{0, kUnmapped, Step::MapAgain},
          {{}, kUnmapped, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate},
          {{}, kManagedFullScreen, Step::Wait}}},
        {"in another client's hidden window: taken out onto the root",
         true,
         {{kHolder, kInHiddenHolder, Step::TakeOutAndMap},
          {{}, kInHiddenHolder, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"in another client's shown window: taken out all the same",
         true,
         {{kHolder, kInShownHolder, Step::TakeOutAndMap}}},
        {"let go of in its frame, which the window manager then takes away",
         true,
         {{0, kInFrameUnmanaged, Step::Wait},
          {{}, kUnmapped, Step::MapAgain},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"framed anew by another window manager before the look: left in its frame",
         true,
         {{kHolder, kInFrameUnmanaged, Step::Wait},
          {{}, kFramedNotYetShown, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"taken on again without full screen: asked once",
         true,
         {{0, kManagedWindowed, Step::AskFullScreen},
          {{}, kManagedWindowed, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"a dialog has no full screen to ask for",
         false,
         {{0, kUnmapped, Step::MapAgain}, {{}, kManagedWindowed, Step::Activate}}},
        {"the window manager ended: left as it stands until the next one takes it on",
         true,
         {{0, kShownUnmanaged, Step::Wait}, {{}, kManagedFullScreen, Step::Activate}}},
        {"let go of and left shown on the root by one handing over to another: left so",
         true,
         {{0, kShownUnderRunningManager, Step::Wait},
          {{}, kShownUnmanaged, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"put away, and left shown on the root by a window manager that runs: mapped again, once",
         true,
         {{kHolder, kShownUnderRunningManager, Step::MapAgain},
          {{}, kShownUnderRunningManager, Step::Wait},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"put away, then let go of by the window manager, which left it shown on the root: "
         "mapped again",
         true,
         {{kHolder, kInShownHolder, Step::TakeOutAndMap},
          {0, kShownUnderRunningManager, Step::MapAgain},
          {{}, kManagedFullScreen, Step::Activate}}},
        {"minimized meanwhile: its own way back",
         true,
         {{0, kMinimized, Step::Wait}, {{}, kManagedFullScreen, Step::Activate}}},
        {"let go again after it was mapped: mapped again",
         true,
         {{0, kUnmapped, Step::MapAgain}, {0, kUnmapped, Step::MapAgain}}},
        {"nothing let go: nothing done", true, {{{}, kUnmapped, Step::Wait}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case but kept through its looks, as it must remember what it has already
        // asked for.
        Withdrawal withdrawal;
        int look = 0;
        for (const Look& step : c.looks) {
            if (step.letGo) {
                withdrawal.LetGo(*step.letGo);
            }
            // A mismatch doesn't stop the case, so later looks may fail in its wake; start from
            // the lowest number, counted from 0.
            EXPECT_EQ(withdrawal.Next(step.standing, c.wantsFullScreen), step.step)
                << "look " << look;
            ++look;
        }
    }
}

} // namespace
