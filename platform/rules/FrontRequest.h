#pragma once

// A window the program asked the window manager to bring to the front, in answer to a click
// or a key. A window manager may still act on that same click after the request (mutter
// handles the click's own focus change later than the program's request), and hand the focus
// to the clicked window: the request is then made again, once. Any later input of the user's,
// the window getting the focus, or a second gone by ends the watch: the user's own moves are
// not undone.
class FrontRequest {
public:
    using WindowId = unsigned long; // 0 is no window
    using Milliseconds = long long;

    static constexpr Milliseconds kWatched = 1000;

    void Requested(WindowId window, Milliseconds now)
    {
        window_ = window;
        since_ = now;
    }

    void InputSeen() { window_ = 0; }

    // The window to request again: focus went to another window of the program instead.
    WindowId FocusMovedTo(WindowId window, Milliseconds now)
    {
        const WindowId again = window != window_ && now - since_ <= kWatched ? window_ : 0;
        window_ = 0;
        return again;
    }

private:
    WindowId window_ = 0;
    Milliseconds since_ = 0;
};
