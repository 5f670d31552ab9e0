#pragma once

// kwin_wayland (5.27) takes the keyboard from an X window when a grab of the program's (a
// dropdown menu's) ends: it names no window active any more and gives Xwayland no keys, while
// the X focus stays on the window. Asking it to activate the window changes nothing, as
// focusing the window that has the focus brings no focus event, and a focus event is what
// makes it give the keys back. So when, right after the grab, the window manager names no
// window active while the window still has the X focus, the focus is taken away and given
// back. Elsewhere the window stays active when a grab ends, and nothing is done.
class KeyboardAfterGrab {
public:
    using WindowId = unsigned long; // 0 is no window
    using Milliseconds = long long;

    // How long after the grab the window manager's word is taken as about the grab.
    static constexpr Milliseconds kWatched = 2000;

    void GrabEnded(WindowId window, Milliseconds now)
    {
        window_ = window;
        since_ = now;
    }

    // A key came through, or the focus moved as the user or window manager moved it.
    void KeyboardSeen() { window_ = 0; }

    // Whether the window manager's next word would count: until then nothing need be read.
    bool Watching() const { return window_ != 0; }

    // The window manager named `active` the active window (0: none); `focused` has the X
    // focus. Returns the window to focus again, or 0. Its first word after the grab is the
    // one about the grab.
    WindowId ActiveWindowNamed(WindowId active, WindowId focused, Milliseconds now)
    {
        const WindowId window = window_;
        window_ = 0;
        const bool lost = window != 0 && active == 0 && focused == window;
        return lost && now - since_ <= kWatched ? window : 0;
    }

private:
    WindowId window_ = 0;
    Milliseconds since_ = 0;
};
