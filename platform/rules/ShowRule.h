#pragma once

// What showing a window asks of the window manager. The first show maps it; a show while that
// map is still under way is the same show, and asks nothing more; once mapped, a show brings
// the window to the front. On its first map the window is given the focus unless the window
// manager gave it by itself: a tiling window manager takes a request for a full-screen
// window's dialog as the user's move away from that window, and ends its full screen.
class ShowRule {
public:
    using WindowId = unsigned long; // 0 is no window

    enum class Step { Map, Nothing, Front };

    Step Shown()
    {
        if (!asked_) {
            asked_ = true;
            return Step::Map;
        }
        return mapped_ ? Step::Front : Step::Nothing;
    }

    // True: the window manager is to be asked for the window's focus.
    bool FirstMapped(WindowId window, WindowId focused)
    {
        mapped_ = true;
        return focused != window;
    }

private:
    bool asked_ = false;
    bool mapped_ = false;
};
