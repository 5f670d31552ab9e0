#pragma once

#include <vector>

#include "platform/rules/ActivationRule.h"
#include "platform/rules/FrontRequest.h"
#include "platform/rules/FullScreenGrant.h"
#include "platform/rules/KeyboardAfterGrab.h"
#include "platform/x11/XTypes.h"

// Sees the X events the toolkit is about to handle, for what the toolkit has no event of
// its own: a window of the program mapped for the first time, mapped again after it was
// unmapped (minimized and restored), focus moving between the program's windows, a close
// request arriving while a menu is open, where input shows the window is, and the states the
// window manager puts the window in (minimized, out of full screen, let go of).
class WindowWatcher {
public:
    class Watched {
    public:
        virtual void FirstMapped() = 0;
        virtual void Remapped() = 0;
        // The window's first exposure: it is viewable, its frame too.
        virtual void FirstExposed() = 0;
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
        // The window manager took the window on without the full screen it asked for before
        // the map (see FullScreenGrant): to be asked again, now that it is mapped.
        virtual void FullScreenNotTaken() = 0;
        // The window manager let go of the window (WM_STATE deleted or withdrawn): another
        // client unmapped it, or took it out of its frame. otherWindow: the window another
        // client put it in, or 0 (see Withdrawal).
        virtual void Withdrawn(XResourceId otherWindow) = 0;
        // The window was mapped, unmapped or reparented, or its states changed.
        virtual void StandingChanged() = 0;
        // The window was asked to the front, and the window manager gave the focus to
        // another window of the program right after (see FrontRequest).
        virtual void FrontTakenAway() = 0;

    protected:
        ~Watched() = default;
    };

    WindowWatcher() = default;
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    // `fullScreen`: the window asks for full screen as it maps.
    void Add(XResourceId window, Watched& watched, bool fullScreen = false);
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
        bool exposed = false;
        FullScreenGrant fullScreenGrant;
        bool fullScreen = false;     // its states, as last read
        bool managed = false;        // WM_STATE normal or iconic, as last told
        XResourceId otherWindow = 0; // a window other than the root it was put in while managed
    };

    Entry* Find(XResourceId window);
    static bool IsDeleteRequest(const _XEvent& event);
    void StateChanged(Entry& entry, const _XEvent& event);
    static void Follow(Entry& entry, FullScreenGrant::Step step);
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
