#pragma once

#include "platform/fltk/XTypes.h"

// Requests to the window manager that the toolkit has no words for. Atoms are interned
// before any window is shown: interning waits for the server, and the state hints below
// must reach it in the same batch as the window's map request.
class WindowManagerHints {
public:
    explicit WindowManagerHints(_XDisplay* display);

    struct StartState {
        bool maximized = false;
        bool skipTaskbar = false;
    };
    // Right after the window's map request, while the server is held for the program: the
    // window manager then reads the state as it takes the window on.
    void AddStartState(XResourceId window, StartState state) const;

    // The title bar's buttons and the functions they stand for (close and move always).
    struct Functions {
        bool resize = false;
        bool minimize = false;
        bool maximize = false;
    };
    void SetFunctions(XResourceId window, Functions functions) const;

    // Asks the window manager to raise and focus the window, as a pager would; where none
    // runs, raises and focuses it itself. A round trip to tell which.
    void Activate(XResourceId window, unsigned long time) const;

    // Where no window manager runs, the toolkit makes a full-screen window one that window
    // managers never see (override-redirect), and names only the others. Such a window gets
    // its caption and class here, so that it can be found like any other. One round trip.
    void NameIfUnmanaged(XResourceId window, const char* caption, const char* className) const;

private:
    _XDisplay* display_;
    XResourceId wmState_;
    XResourceId maximizedVertically_;
    XResourceId maximizedHorizontally_;
    XResourceId skipTaskbar_;
    XResourceId activeWindow_;
    XResourceId motifHints_;
};
