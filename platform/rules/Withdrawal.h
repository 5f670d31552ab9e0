#pragma once

// A display's window (or its dialog) that another client withdrew: unmapped, or put into a
// window of its own, so that the window manager let go of it. Nothing would be left on the
// screen to type at or click, and the program would run on unseen. Once the window manager has
// let go, the window is mapped again with its states (out of the other client's window first,
// where it is in one); once a window manager has taken it on again, full screen is asked where
// it came back without (one may take it on again by itself, from the map that a reparenting
// makes, before the states are back), and then it is brought to the front.
class Withdrawal {
public:
    // How the window stands, as the server has it.
    enum class Manager {
        Withdrawn,
        Normal,
        Iconic
    };                              // WM_STATE: missing or withdrawn, or its state
    using WindowId = unsigned long; // 0 is no window
    struct Standing {
        Manager manager = Manager::Withdrawn;
        bool viewable = false;
        bool onRoot = true;  // a child of the root
        WindowId parent = 0; // the window it is in
        bool fullScreen = false;
        // A window manager redirects the root's children: it runs, and let go of the window
        // while it did.
        bool managerRunning = false;
    };

    enum class Step {
        Wait,
        MapAgain,      // with its states, raised; unmapped first where it is shown
        TakeOutAndMap, // out of the other client's window onto the root, then as MapAgain
        AskFullScreen, // of the window manager, as an application asks once mapped
        Activate,      // the window, or the dialog over it, to the front: done
    };

    // The window manager let go of the window (WM_STATE deleted or withdrawn). `otherWindow`:
    // the window another client had put it in, 0 where none did. A window manager frames a
    // window only as it takes it on, before it marks it managed; a window put into another
    // while it was managed was put there by another client.
    void LetGo(WindowId otherWindow)
    {
        // The window manager letting go of a window another client put away, before it is
        // back, is still the other client's doing.
        if (!recovering_ || otherWindow != 0) {
            otherWindow_ = otherWindow;
        }
        recovering_ = true;
        mapAsked_ = false;
        fullScreenAsked_ = false;
    }

    bool Recovering() const { return recovering_; }

    // What to do now, the window standing so; `wantsFullScreen`: a display's own window.
    Step Next(const Standing& now, bool wantsFullScreen)
    {
        if (!recovering_) {
            return Step::Wait;
        }
        switch (now.manager) {
        case Manager::Withdrawn:
            // Shown on the root: a window manager that ends, or hands over to another, leaves
            // it so, and the next takes it on as it stands; a map asked meanwhile would go to
            // the one on its way out, which drops it. One that runs on and left shown there a
            // window another client put away (icewm) takes it on only from a map request: it
            // is mapped again, unmapped first.
            if ((now.viewable && now.onRoot && (!now.managerRunning || otherWindow_ == 0)) ||
                mapAsked_) {
                return Step::Wait;
            }
            if (otherWindow_ != 0 && now.parent == otherWindow_) {
                mapAsked_ = true;
                return Step::TakeOutAndMap;
            }
            // In a frame: a window manager letting go of it puts it back on the root, one
            // taking it on maps it; the next look tells which.
            if (!now.onRoot) {
                return Step::Wait;
            }
            mapAsked_ = true;
            return Step::MapAgain;
        case Manager::Iconic:
            // Minimized, which has its own way back; to the front once shown.
            return Step::Wait;
        case Manager::Normal:
            if (!now.viewable) {
                return Step::Wait;
            }
            if (wantsFullScreen && !now.fullScreen) {
                if (fullScreenAsked_) {
                    return Step::Wait;
                }
                fullScreenAsked_ = true;
                return Step::AskFullScreen;
            }
            recovering_ = false;
            return Step::Activate;
        }
        return Step::Wait;
    }

private:
    bool recovering_ = false;
    WindowId otherWindow_ = 0;
    bool mapAsked_ = false;
    bool fullScreenAsked_ = false;
};
