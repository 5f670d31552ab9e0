#pragma once

// Connection: the layer's one xcb connection and what every start needs to know of the
// server, asked together and taken in as few waits as the protocol's dependencies allow:
//
//   1. Sent as the connection opens, answered in one round trip: the layer's atoms (one
//      list, every InternAtom at once), the extensions' presence (RENDER for the text,
//      RandR for the monitors, the keyboard extension for the keys, BIG-REQUESTS for large
//      images), the root's RESOURCE_MANAGER (a predefined atom), and the probe below.
//   2. Once the atoms are in (a property is named by its atom): the root's
//      _NET_SUPPORTING_WM_CHECK, _NET_WORKAREA and _NET_CURRENT_DESKTOP, RandR's version and
//      monitors where the extension is there, BIG-REQUESTS enabled, and whatever the caller
//      adds in `askWithExtensions` (the text's formats).
//   3. Once the root's check is in, and only where it names a window: that window's own
//      check, which must name itself. A killed window manager leaves the root's naming a
//      window that is gone (or reused): then there is no window manager.
//
// So a start waits three times where the root names a check window (a window manager's, or
// one killed), twice where it names none; nothing here waits after that. The probe: whether the
// program's messages to the root reach the window manager at all. A connection the server holds
// untrusted (as remote logins often get) has every event it sends to another client's window
// dropped in silence. The probe selects SubstructureNotify on the root, sends the root a
// ClientMessage no window manager acts on (type INTEGER) with that mask and restores the root's
// mask: on a trusted connection its own copy comes back before the reply of any later request, so
// it is in by the first wait. The events that came meanwhile are kept for the loop.
//
// After the start: events and errors. Every X error the server sends is said on standard
// error in one line per kind of error and request, never more; a connection lost (the
// server gone) says one line and ends the process with status 1, at once.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/rules/PixelRect.h"

// The atoms the layer uses, interned all at once as it connects.
enum class LayerAtom {
    WmProtocols,
    WmDeleteWindow,
    WmTakeFocus,
    WmState,
    WmChangeState,
    Utf8String,
    NetWmName,
    NetWmIconName,
    NetWmIcon,
    NetWmPid,
    NetWmState,
    NetWmStateFullscreen,
    NetWmStateMaximizedVert,
    NetWmStateMaximizedHorz,
    NetWmStateSkipTaskbar,
    NetWmStateHidden,
    NetWmWindowType,
    NetWmWindowTypeNormal,
    NetWmWindowTypeDialog,
    NetActiveWindow,
    NetFrameExtents,
    NetSupportingWmCheck,
    NetWorkarea,
    NetCurrentDesktop,
    MotifWmHints,
    Count
};
// Its name on the server.
const char* NameOf(LayerAtom atom);

// The extensions the layer uses.
enum class LayerExtension { Render, RandR, Keyboard, BigRequests, Count };

// A monitor in root coordinates.
struct ScreenMonitor {
    PixelRect box;
    bool primary = false;
    bool operator==(const ScreenMonitor&) const = default;
};

// The display cannot be opened: what() is the one line to say (the caller ends, status 1).
class DisplayUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Connection {
public:
    // Opens the display named (nullptr: DISPLAY's), and sends the start's first requests
    // without waiting. `program` begins every line said on standard error.
    Connection(std::string program, const char* displayName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Takes the start's replies (the waits in the head comment). `askWithExtensions` runs once
    // the extensions' presence is in, before the second wait, so that what it asks is
    // answered with the start's second batch. Afterwards the values below hold.
    void Start(const std::function<void(xcb_connection_t*)>& askWithExtensions = {});

    xcb_connection_t* Raw() const { return connection_; }
    operator xcb_connection_t*() const { return connection_; }

    // The display's screen (the number the name gives, else 0): its root, the visual and
    // depth windows get, and its size.
    int ScreenNumber() const { return screenNumber_; }
    const xcb_screen_t& Screen() const { return *screen_; }
    xcb_window_t Root() const { return screen_->root; }
    xcb_visualid_t Visual() const { return screen_->root_visual; }
    const xcb_visualtype_t& VisualType() const { return *visualType_; }
    std::uint8_t Depth() const { return screen_->root_depth; }

    xcb_atom_t Atom(LayerAtom atom) const { return atoms_[static_cast<std::size_t>(atom)]; }
    // Present on the server and open to this connection.
    bool Has(LayerExtension extension) const;

    // The window manager's check window; nullopt where none runs (none, or a stale check).
    std::optional<xcb_window_t> WindowManagerCheck() const { return windowManagerCheck_; }
    // The current desktop's work area; nullopt where the root gives none that holds.
    std::optional<PixelRect> WorkArea() const { return workArea_; }
    // The monitors RandR lists, or where it lists none (or is missing), one of the screen's
    // size.
    const std::vector<ScreenMonitor>& Monitors() const { return monitors_; }
    // Xft.dpi where the desktop sets one that is real, else the server's own.
    double Dpi() const { return dpi_; }
    std::optional<double> DesktopDpi() const { return desktopDpi_; }
    double ServerDpi() const;
    // Whether what the program sends to the root reaches the window manager: false on a
    // connection the server holds untrusted.
    bool RootHearsProgram() const { return rootHearsProgram_; }

    // The next event, errors said and left out; those kept during the start come first.
    // Ends the process (status 1, one line) once the connection is lost.
    xcb_generic_event_t* WaitForEvent();
    xcb_generic_event_t* PollForEvent();
    // Says the error, once for its kind and request; not one about a window another client
    // destroyed (Gone).
    void Report(const xcb_generic_error_t& error);
    // The program's window was destroyed by another client: what is refused on it from now
    // on, by requests already on their way, is no error of the program's.
    void Gone(xcb_window_t window) { gone_.insert(window); }
    // Ends the process, status 1, if the connection is lost; else returns.
    void EndIfLost();

private:
    [[noreturn]] void EndLost();
    xcb_generic_event_t* Filtered(xcb_generic_event_t* event);

    std::string program_;
    std::string displayName_;
    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    const xcb_screen_t* screen_ = nullptr;
    const xcb_visualtype_t* visualType_ = nullptr;

    // The first batch, asked as the connection opens.
    std::array<xcb_intern_atom_cookie_t, static_cast<std::size_t>(LayerAtom::Count)> atomCookies_{};
    xcb_void_cookie_t probeSelect_{};
    xcb_void_cookie_t probeSend_{};
    xcb_void_cookie_t probeRestore_{};
    xcb_get_property_cookie_t resources_{};
    bool started_ = false;

    std::array<xcb_atom_t, static_cast<std::size_t>(LayerAtom::Count)> atoms_{};
    std::array<bool, static_cast<std::size_t>(LayerExtension::Count)> extensions_{};
    std::optional<xcb_window_t> windowManagerCheck_;
    std::optional<PixelRect> workArea_;
    std::vector<ScreenMonitor> monitors_;
    std::optional<double> desktopDpi_;
    double dpi_ = 96;
    bool rootHearsProgram_ = false;

    std::deque<xcb_generic_event_t*> kept_;
    std::set<std::tuple<int, int, int>> told_; // error, major and minor opcodes
    std::set<xcb_window_t> gone_;
};
