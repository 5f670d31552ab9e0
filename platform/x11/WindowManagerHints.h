#pragma once

#include <array>
#include <optional>
#include <span>

#include "platform/rules/PixelRect.h"
#include "platform/rules/UnheardRequests.h"
#include "platform/rules/Withdrawal.h"
#include "platform/x11/XTypes.h"

// Requests to the window manager that the toolkit has no words for. Atoms are interned
// before any window is shown: interning waits for the server, and the state hints below
// must reach it in the same batch as the window's map request.
// The icon every window of the program carries from then on (_NET_WM_ICON's layout: width,
// height and pixels, for each size). Kept, not copied: the program's own table.
void UseWindowIcon(std::span<const unsigned long> icon);

class WindowManagerHints {
public:
    explicit WindowManagerHints(_XDisplay* display);

    // Right after the window's map request, while the server is held for the program: the
    // window manager then reads the state as it takes the window on.
    void AddSkipTaskbar(XResourceId window) const;
    // The same state asked of the window manager once it has mapped the window: the Wayland
    // desktops' window managers were seen to take a window on before the state above reached
    // the server, and to write their own states over it.
    void AskSkipTaskbar(XResourceId window) const;
    // Asked once the window manager has mapped the window, as a user would ask: only then
    // do all of them keep the size to restore to (some take a maximized start state as the
    // window's normal size).
    void Maximize(XResourceId window) const;
    void Unmaximize(XResourceId window) const;

    // The program's icon, for task switchers and taskbars. Set before the window manager
    // takes the window on.
    void SetIcon(XResourceId window) const;

    // Kept in front of `owner` by the window manager (transient for it). Set before the
    // window manager takes the window on.
    void SetOwner(XResourceId window, XResourceId owner) const;

    // The title bar's buttons and the functions they stand for (close and move always).
    struct Functions {
        bool resize = false;
        bool minimize = false;
        bool maximize = false;
    };
    void SetFunctions(XResourceId window, Functions functions) const;

    // The window's states before its map, replacing the toolkit's: what a window manager
    // that cannot hear the program reads as it takes the window on.
    void SetStartStates(XResourceId window, bool fullScreen, bool maximized,
                        bool skipTaskbar) const;
    // Whether a window manager runs and can hear the program, and so what the program asks
    // of it and what it does itself. A round trip.
    UnheardRequests Route() const;

    // Asks the window manager to raise and focus the window, as a pager would; where none
    // runs, or none can hear the program, raises and focuses it itself. A round trip to tell
    // which.
    // False where the window is to focus itself and cannot yet: it is not viewable.
    bool Activate(XResourceId window, unsigned long time) const;

    // The program's own copy of the message that tells whether its messages reach the window
    // manager (sent as the hints are made); taken out of the events the toolkit handles.
    bool TakeEcho(const _XEvent& event) const;
    // The window that has the keyboard now, asked of the server (0: none of a window).
    XResourceId FocusedWindow() const;

    // Where no window manager runs, the toolkit makes a full-screen window one that window
    // managers never see (override-redirect), and names only the others. Such a window gets
    // its caption and class here, so that it can be found like any other.
    void NameUnmanaged(XResourceId window, const char* caption, const char* className) const;

    // Mapped again after the window manager minimized it, which takes it out of that state,
    // and raised.
    void Unminimize(XResourceId window) const;

    // How the window stands after another client withdrew it: whether a window manager holds
    // it, shown, where, and in full screen. Four round trips.
    Withdrawal::Standing StandingOf(XResourceId window) const;
    // A window no window manager holds mapped again, raised, the next window manager to take
    // it on reading these states as it does (the last one removed them); first put back on
    // the root where another client's window holds it.
    void MapWithdrawn(XResourceId window, bool fullScreen, bool skipTaskbar,
                      bool outOfOtherWindow) const;
    // Full screen asked of the window manager that holds the window, as an application asks.
    void AskFullScreen(XResourceId window) const;

    // The desktop's work area, one box over all monitors less the panels (_NET_WORKAREA of
    // the current desktop); nullopt where the window manager gives none. Two round trips.
    std::optional<PixelRect> DesktopWorkArea() const;
    // Where the window's client area is on the screen, as the server has it (the toolkit's
    // record may miss a move the window manager made); nullopt while it is not viewable.
    std::optional<PixelRect> PlaceOnScreen(XResourceId window) const;

private:
    void SendToRoot(XResourceId window, XResourceId message, std::array<long, 4> data) const;
    // Whether the messages sent to the root reach the window manager: a server drops every
    // event that an untrusted connection (as `ssh -X` often gives) sends to other clients'
    // windows, the root's included, and says nothing. Told by the copy of a message to the
    // root that comes back to the program itself; known once a reply asked after it came.
    bool MessagesReachRoot() const;

    enum class Echo { Awaited, Seen, Missing };
    mutable Echo echo_ = Echo::Awaited;

    _XDisplay* display_;
    XResourceId wmState_;
    XResourceId maximizedVertically_;
    XResourceId maximizedHorizontally_;
    XResourceId skipTaskbar_;
    XResourceId activeWindow_;
    XResourceId motifHints_;
    XResourceId icon_;
};
