#pragma once

// How the program gets from the window manager what it asks for, depending on whether one
// runs and whether it can hear the program at all. A server drops every event that a
// connection it holds untrusted (as a remote login often gets) sends to another client's
// window, the root's included, and says nothing: no request reaches the window manager. The
// program then writes what it would ask into its window's own states before the map, which
// a window manager reads as it takes the window on, and raises its windows itself. Its own
// focus the server ignores as well: the window manager is left to give it.
struct UnheardRequests {
    // Requests (activation, states) go to the window manager as messages to the root.
    bool askWindowManager = true;
    // The window is raised and focused by the program itself.
    bool focusItself = false;
    // Before that the focus is taken away, even from the window itself: the toolkit gives its
    // own keyboard focus to a window on the focus event that this brings, and a click
    // elsewhere may have moved it. Not under a window manager, which takes the focus on the
    // root for focus lost and gives it to a window of its own choice.
    bool takeFocusFirst = false;
    // A maximized start goes into the window's states before the map.
    bool maximizedBeforeMap = false;
    // Every window keeps its taskbar entry, a display and a dialog too: a window manager that
    // focuses no new window off the taskbar (openbox) would leave it without the keys, and on
    // such a connection the server ignores every focus the program sets itself.
    bool everyWindowOnTaskbar = false;

    static UnheardRequests For(bool windowManagerRuns, bool rootHearsProgram)
    {
        if (!windowManagerRuns) {
            return {.askWindowManager = false, .focusItself = true, .takeFocusFirst = true};
        }
        if (!rootHearsProgram) {
            return {.askWindowManager = false,
                    .focusItself = true,
                    .maximizedBeforeMap = true,
                    .everyWindowOnTaskbar = true};
        }
        return {};
    }
};
