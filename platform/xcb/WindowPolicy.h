#pragma once

// WindowPolicy: what the window managers need of the program's top-level windows once they are
// built and mapped, on the layer's connection. It owns:
//
//   - activation: each window, first mapped, asked to the front as an application asks
//     (_NET_ACTIVE_WINDOW, source 1, with the last user time): openbox focuses no new window
//     without a taskbar entry by itself. Where no window manager runs, the window is raised
//     and focused here; so too where none hears the program (an untrusted connection), which
//     the server ignores while a trusted client's window has the focus: there a click gives the
//     window the keys. A dialog over a full-screen display is asked for only where the window
//     manager did not focus it by itself (rules/ShowRule.h): i3 would end the display's full
//     screen. WM_TAKE_FOCUS is answered with the offer's time. A window shown again, once its
//     first map is in, is brought to the front, and asked for once more where the window
//     manager gave the focus to another of the program's windows right after
//     (rules/FrontRequest.h).
//   - states kept (rules/KeptStates.h): a full-screen, maximized or skip-taskbar state the
//     window manager took the window on without, or wrote over, asked again once; a display
//     it took out of full screen at its design size; a state list deleted, a window manager
//     letting go, weighed afresh.
//   - monitors and placement: the monitors (RandR's, asked again as the screen changes), the
//     current desktop's work area (read again as the root's changes; an untrusted connection,
//     which may not watch the root, keeps the start's) and where the program's main window is
//     (the window manager's moves, and input's origins): a window about to be built is placed
//     by them (rules/WindowStart.h), a dialog on its program's monitor.
//   - the recoveries of a display and its dialog, all the program shows: minimized (openbox
//     and kwin minimize the display with its dialog), both shown again and the dialog in
//     front; withdrawn by another client, mapped again (rules/Withdrawal.h); destroyed by
//     another client, closed as by its close box, with nothing said of what was refused on it
//     meanwhile.
//
// It waits for no reply. What it reads of the server after the start (a window's states as
// the window manager writes them, the monitors, the work area) is asked, followed by a message
// to a window of its own that the server hands back after the replies: they are taken as it
// comes. Only the windows whose states it keeps are read: a window that asks for none (the
// tests' drawing form) costs no reply at all. The start's values (atoms, the window manager's
// check, the monitors, the work area, whether the root hears the program) are the connection's.
//
//     WindowPolicy policy(connection);
//     loop.AddHandler(policy);                        // before the windows' own handlers
//     WindowStartFacts facts = ...;                   // the pointer, the resolution
//     policy.Complete(facts);                         // monitors, work area, the main window
//     BuiltWindow built = builder.Build(design, facts, policy.FullScreenMain());
//     policy.Add(built.window, built.start, {designWidth, designHeight}, window);
//     builder.Map(built);
//     ...
//     policy.Front(built.window);                     // shown again
//     policy.Remove(built.window);                    // before it is destroyed

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rules/FrontRequest.h"
#include "platform/rules/KeptStates.h"
#include "platform/rules/PixelRect.h"
#include "platform/rules/WindowStart.h"
#include "platform/rules/Withdrawal.h"
#include "platform/xcb/Connection.h"
#include "platform/xcb/Loop.h"

class WindowPolicy final : public EventHandler {
public:
    // What the policy tells a window's owner.
    class Client {
    public:
        // Another client destroyed the window: it closes, as by its close box.
        virtual void DestroyedByAnother() = 0;

    protected:
        ~Client() = default;
    };

    struct DesignSize {
        int width = 0;
        int height = 0;
    };

    explicit WindowPolicy(Connection& connection);
    ~WindowPolicy();
    WindowPolicy(const WindowPolicy&) = delete;
    WindowPolicy& operator=(const WindowPolicy&) = delete;

    // The screen, its monitors and work area as they are now, and where the program's main
    // window is while it is shown.
    void Complete(WindowStartFacts& facts);
    // The program's main window where it is a display shown full screen, which a dialog is
    // kept in front of; else none.
    xcb_window_t FullScreenMain() const;

    // A window built from its design, before its map request; `design`: its size out of full
    // screen.
    void Add(xcb_window_t window, const WindowStart& start, DesignSize design, Client& client);
    // Before the program destroys it.
    void Remove(xcb_window_t window);
    // A shown window shown again: mapped where the window manager had minimized it, and brought
    // to the front.
    void Front(xcb_window_t window);

    // Sees every event before the windows do; takes only its own messages.
    bool Handle(const xcb_generic_event_t& event) override;

private:
    struct Entry;
    using Take = std::function<void()>;

    Entry* Find(xcb_window_t window);
    const Entry* Main() const;
    // Whether its states are read: it keeps some, or it is a display's or its dialog.
    static bool Reads(const Entry& entry);
    // A display and its dialog: hidden, nothing would be left to click or type at.
    static bool KeptShown(const Entry& entry);

    // `take` runs once the replies to what was asked just before are in.
    void AskThen(Take take);
    void TakeAnswers(std::uint32_t mark);

    void Mapped(const xcb_map_notify_event_t& map);
    void Reparented(const xcb_reparent_notify_event_t& reparent);
    void Configured(const xcb_configure_notify_event_t& configure);
    void PropertyChanged(const xcb_property_notify_event_t& property);
    void FocusCame(const xcb_focus_in_event_t& focus);
    void InputSeen(xcb_window_t window, xcb_timestamp_t time, int originX, int originY, bool press);
    void Destroyed(const xcb_destroy_notify_event_t& destroy);
    void Message(const xcb_client_message_event_t& message);

    void ReadStates(Entry& entry);
    void Look(Entry& entry);
    void ReadMonitors();
    void ReadWorkArea();
    // The answer of a read asked, waited for where it is not in yet.
    void TakeWorkArea();

    void Activate(xcb_window_t window);
    void ActivateFront(const Entry& entry);
    void ShowAgain(const Entry& entry);
    void AskDesignSize(const Entry& entry);
    void AskStates(xcb_window_t window, const KeptStates::States& states, bool add);
    void SendToRoot(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data);
    xcb_timestamp_t LastTime() const;

    Connection& connection_;
    xcb_window_t answers_ = XCB_WINDOW_NONE; // where the messages that follow replies come back
    std::uint32_t nextMark_ = 0;
    std::deque<std::pair<std::uint32_t, Take>> pending_;
    std::vector<std::unique_ptr<Entry>> entries_;
    FrontRequest front_;
    std::optional<std::uint8_t> screenChange_; // RandR's event, where it is followed
    PixelRect screen_;
    std::vector<PixelRect> monitors_;
    std::optional<PixelRect> workArea_;
    struct WorkAreaRead {
        xcb_get_property_cookie_t desktop;
        xcb_get_property_cookie_t areas;
    };
    std::optional<WorkAreaRead> workAreaRead_;
    bool workAreaAgain_ = false;
    bool monitorsAsked_ = false;
    xcb_timestamp_t userTime_ = XCB_CURRENT_TIME;
    xcb_timestamp_t serverTime_ = XCB_CURRENT_TIME;
    xcb_window_t active_ = XCB_WINDOW_NONE; // the program's window that had the focus last
};
