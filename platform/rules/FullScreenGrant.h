#pragma once

// Whether a window that asks for full screen stands so as the window manager has it, told by
// the states read from the window as they change. The program writes the full-screen state
// itself before the map; those reads, until the window is mapped, are the program's own. A
// window manager that takes the window on without having read them writes its own states at
// the map, over the program's, without full screen: it never made the window full screen, so
// nothing was left, and it is asked once, as an application asks once mapped. Only a window
// that was full screen by the window manager's states can be taken out of it.
class FullScreenGrant {
public:
    enum class Step {
        Nothing,
        Ask,  // full screen, of the window manager
        Left, // the window manager took the window out of full screen
    };

    explicit FullScreenGrant(bool wanted) : wanted_(wanted) {}

    // The window was mapped for the first time; `fullScreen`: its states hold full screen now.
    Step Mapped(bool fullScreen)
    {
        mapped_ = true;
        return StatesRead(fullScreen);
    }

    // Its states were read after they changed.
    Step StatesRead(bool fullScreen)
    {
        if (!mapped_) {
            return Step::Nothing;
        }
        if (fullScreen) {
            // Once granted, what the window manager does with it is its own: never asked again.
            granted_ = true;
            asked_ = true;
            return Step::Nothing;
        }
        if (granted_) {
            granted_ = false;
            return Step::Left;
        }
        if (wanted_ && !asked_) {
            asked_ = true;
            return Step::Ask;
        }
        return Step::Nothing;
    }

private:
    bool wanted_;
    bool mapped_ = false;
    bool granted_ = false;
    bool asked_ = false;
};
