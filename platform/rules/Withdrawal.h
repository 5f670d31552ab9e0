#pragma once

// A display's window (or its dialog) that another client withdrew: unmapped, or put into a
// window of its own, so that the window manager let go of it. Nothing would be left on the
// screen to type at or click, and the program would run on unseen. It is mapped again, on the
// root, with its states, once the window manager has let go; once the window manager has
// taken it on again it is asked into full screen if it came back without (a window manager
// may take it on again by itself, from the map a reparenting makes, before the states are
// back), and then to the front.
class Withdrawal {
public:
    // How the window stands, as the server has it.
    enum class Manager { None, Normal, Iconic }; // WM_STATE: missing or withdrawn, or its state
    struct Standing {
        Manager manager = Manager::None;
        bool viewable = false;
        bool onRoot = true; // a child of the root
        bool fullScreen = false;
    };

    enum class Step {
        Wait,
        MapAgain,          // with its states, raised
        TakeOutAndMap,     // out of the other client's window onto the root, then as MapAgain
        AskFullScreen,     // of the window manager, as an application asks once mapped
        Activate,          // the window, or the dialog over it, to the front: done
    };

    // The window manager let go of the window (WM_STATE deleted or withdrawn). `inOtherWindow`:
    // the window was then in a window other than the root, which only another client put it
    // in: a window manager lets go of a window it framed by putting it back on the root first.
    // Told as it was then, not as it is when the step is taken: by then a window manager may
    // have framed the window anew.
    void LetGo(bool inOtherWindow)
    {
        recovering_ = true;
        inOtherWindow_ = inOtherWindow;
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
        case Manager::None:
            // Shown on the root without a window manager: the one that ends (or is replaced)
            // leaves it so, and the next takes it on as it stands.
            if ((now.viewable && now.onRoot) || mapAsked_) {
                return Step::Wait;
            }
            mapAsked_ = true;
            return inOtherWindow_ ? Step::TakeOutAndMap : Step::MapAgain;
        case Manager::Iconic:
            // Minimized, which has its own way back; taken on again all the same.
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
    bool inOtherWindow_ = false;
    bool mapAsked_ = false;
    bool fullScreenAsked_ = false;
};
