#pragma once

#include <vector>

#include "platform/rules/ActivationRule.h"
#include "platform/rules/FrontRequest.h"
#include "platform/rules/KeyboardAfterGrab.h"
#include "platform/x11/XTypes.h"

// Sees the X events the toolkit is about to handle, for what the toolkit has no event of
// its own: a window of the program mapped for the first time, mapped again after it was
// unmapped (minimized and restored), focus moving between the program's windows, a close
// request arriving while a menu is open, where input shows the window is, and the states the
// window manager puts the window in (minimized, out of full screen).
class WindowWatcher {
public:
    class Watched {
    public:
        virtual void FirstMapped() = 0;
        virtual void Remapped() = 0;
        virtual void BecameActive() = 0;
        // The window manager asked to close the window, or another client destroyed it,
        // while a dropdown menu held the pointer: the toolkit drops such a request.
        virtual void CloseRequestedDuringGrab() = 0;
        // Where the window's origin is on the screen, as an input event shows it. A window
        // manager that moves its frame without telling the window (weston's) leaves the
        // toolkit with an old position, and the dropdowns open where the window was.
        virtual void OriginSeen(int x, int y) = 0;
        // The window manager minimized the window (WM_STATE iconic, or _NET_WM_STATE hidden).
        virtual void Minimized() = 0;
        // The window manager took the window out of full screen.
        virtual void FullScreenLeft() = 0;
        // The window was asked to the front, and the window manager gave the focus to
        // another window of the program right after (see FrontRequest).
        virtual void FrontTakenAway() = 0;

    protected:
        ~Watched() = default;
    };

    WindowWatcher() = default;
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    void Add(XResourceId window, Watched& watched);
    void Remove(XResourceId window);
    // The window has just been asked to the front.
    void FrontRequested(XResourceId window);

    // Every X event the program reads, before the toolkit handles it. menuHasGrab: a
    // dropdown menu holds the pointer now.
    void Handle(const _XEvent& event, bool menuHasGrab);

private:
    struct Entry {
        XResourceId window;
        Watched* watched;
        bool mapped = false;
        bool unmapped = false;
        bool fullScreen = false;
    };

    Entry* Find(XResourceId window);
    static bool IsDeleteRequest(const _XEvent& event);
    void StateChanged(Entry& entry, const _XEvent& event);
    void WatchActiveWindow(_XDisplay* display);
    void ActiveWindowChanged(const _XEvent& event);
    template <class PointerEvent>
    void SeeOrigin(const PointerEvent& event);

    std::vector<Entry> entries_;
    ActivationRule activation_;
    FrontRequest front_;
    KeyboardAfterGrab keyboard_;
    bool watchingActiveWindow_ = false;
};
