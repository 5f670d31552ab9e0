#pragma once

// A top-level window's window-manager states against those its start asked for, weighed each
// time the window manager writes its list once it holds the window. A window manager may take
// a window on without a state the start gave it (it had not read the request yet), or write a
// list of its own over it later (the Wayland desktops drop skip-taskbar so): a state missing
// is asked for again, once. A state the window had and then lost is the window manager's own
// doing, its keys or its menu, and stays lost: a display taken out of full screen takes its
// design size instead of the monitor's, asked a few times at most (kwin_x11 answers the first
// resize with the old size, and one that refuses is not asked for ever); a maximized window
// restored stays restored. A list deleted is a window manager letting go of the window (as it
// ends, or hands it over): no state is lost by that, and the next one is weighed afresh.
class KeptStates {
public:
    struct States {
        bool fullScreen = false;
        bool maximized = false; // both ways
        bool skipTaskbar = false;
        bool operator==(const States&) const = default;
    };
    struct Steps {
        States askAgain{};       // asked of the window manager, as an application asks
        bool designSize = false; // out of full screen: back to the design size
        bool operator==(const Steps&) const = default;
    };

    static constexpr int kDesignSizeAsks = 3;

    explicit KeptStates(States wanted) : wanted_(wanted) {}

    Steps Read(const States& now)
    {
        Steps steps;
        if (wanted_.fullScreen) {
            if (now.fullScreen) {
                fullScreen_.held = true;
                designSizeAsks_ = 0;
            } else if (fullScreen_.held) {
                fullScreen_ = {.held = false, .asked = true};
                steps.designSize = true;
                designSizeAsks_ = kDesignSizeAsks - 1;
            } else if (!fullScreen_.asked) {
                fullScreen_.asked = true;
                steps.askAgain.fullScreen = true;
            }
        }
        if (wanted_.maximized) {
            if (now.maximized) {
                maximized_.held = true;
            } else if (maximized_.held) {
                maximized_ = {.held = false, .asked = true};
            } else if (!maximized_.asked) {
                maximized_.asked = true;
                steps.askAgain.maximized = true;
            }
        }
        if (wanted_.skipTaskbar && !now.skipTaskbar && !skipTaskbar_.asked) {
            skipTaskbar_.asked = true;
            steps.askAgain.skipTaskbar = true;
        }
        return steps;
    }

    void Deleted()
    {
        fullScreen_ = {};
        maximized_ = {};
        skipTaskbar_ = {};
        designSizeAsks_ = 0;
    }

    // The window was given a size while its design size is being asked: whether to ask again.
    bool DesignSizeAgain(bool atDesignSize)
    {
        if (designSizeAsks_ == 0 || fullScreen_.held) {
            return false;
        }
        if (atDesignSize) {
            designSizeAsks_ = 0;
            return false;
        }
        --designSizeAsks_;
        return true;
    }

private:
    struct Kept {
        bool held = false;  // seen in the list since the window manager took the window on
        bool asked = false; // asked again, or lost after it was held: not asked (again)
    };

    States wanted_;
    Kept fullScreen_;
    Kept maximized_;
    Kept skipTaskbar_;
    int designSizeAsks_ = 0;
};
