#pragma once

// Which window is the program's active one, and when that changes. A window becomes
// active once when it is first mapped (also where no window manager hands out focus), and
// again when focus moves to it from another window of the program. Focus coming back to
// the window that had it last (from another program, or from a dropdown menu, which is
// no window of the program here) changes nothing.
class ActivationRule {
public:
    using WindowId = unsigned long; // 0 is no window

    // True: the window has just become the program's active window.
    bool FirstMapped(WindowId window)
    {
        active_ = window;
        return true;
    }

    bool FocusMovedTo(WindowId window)
    {
        if (window == active_) {
            return false;
        }
        const bool movedWithinProgram = active_ != 0;
        active_ = window;
        return movedWithinProgram;
    }

private:
    WindowId active_ = 0; // stays the last one after it closes: focus then moves from it
};
