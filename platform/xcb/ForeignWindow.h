#pragma once

// ForeignWindow: a display's main window that another client made and owns, as a screensaver
// manager hands one to the program it runs (common/window/CommandLine.h's GivenWindow). The
// program draws into it and nothing more: it never maps, moves, resizes, restacks or destroys
// it, writes none of its properties and attributes but this connection's own event mask, and
// that selects only what is no input: its exposures and its structure (a resize, its
// destruction). So no key, button, pointer or focus event ever reaches the form, and no
// window-manager request is sent; a design's caption, states and position are not applied,
// its timers run.
//
// The start: the window is looked up among the connection's second batch (its event mask
// selected, its geometry and attributes asked), so a window given by id costs the start no
// wait of its own; --root costs two, for the desktop's virtual root: the root's children and
// their __SWM_VROOT, a window manager's or a desktop's full-screen window that stands in for
// the root. A window that does not exist is told before anything is drawn (ForeignWindowMissing,
// its one line; the caller ends with status 2).
//
// Once running: what the window shows is the retained canvas at the window's size, painted
// whole as it is first shown (the owner's background may be anything), again where exposed,
// and following its resizes (what a larger window uncovers shows the design's background).
// Its destruction ends the program with status 0; the form is activated once, at the top of
// the loop after it is shown, as a mapped window is.
//
//     ForeignWindowLookup lookup(given);
//     connection.Start([&](xcb_connection_t* raw) { lookup.Ask(raw, connection.Root()); });
//     const ForeignWindowFacts facts = lookup.Take(connection);   // throws when missing
//     ...
//     auto window = std::make_shared<ForeignWindow>(rooms, facts, design, listener);

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/window/CommandLine.h"
#include "common/window/Platform.h"
#include "platform/rules/ListenerGate.h"
#include "platform/xcb/Canvas.h"
#include "platform/xcb/Connection.h"
#include "platform/xcb/Loop.h"

// The given window does not exist: what() is the one line to say.
class ForeignWindowMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window found, as the start found it.
struct ForeignWindowFacts {
    xcb_window_t window = 0;
    int width = 1;
    int height = 1;
    std::uint8_t depth = 0;
    const xcb_visualtype_t* visual = nullptr; // its visual on the screen, nullptr if none known
};

class ForeignWindowLookup {
public:
    ForeignWindowLookup(std::string program, GivenWindow given);

    // With the start's second batch: a window given by id is checked at once; for the root,
    // the atom of the virtual root and the root's children are asked.
    void Ask(xcb_connection_t* connection, xcb_window_t root);
    // After the start: the window, its size, depth and visual; throws ForeignWindowMissing.
    ForeignWindowFacts Take(Connection& connection);

    // What the layer selects on the window: no input among it.
    static constexpr std::uint32_t eventMask =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

private:
    void AskWindow(xcb_connection_t* connection, xcb_window_t window);
    xcb_window_t VirtualRoot(const Connection& connection);

    std::string program_;
    GivenWindow given_;
    xcb_window_t window_ = 0;
    xcb_intern_atom_cookie_t virtualRootAtom_{};
    xcb_query_tree_cookie_t children_{};
    xcb_void_cookie_t select_{};
    xcb_get_geometry_cookie_t geometry_{};
    xcb_get_window_attributes_cookie_t attributes_{};
};

// What a foreign window hangs on: the connection, the loop it is handled in, the flush its
// canvas is copied by, who says a refused picture, the count of windows the loop runs for,
// and the program's end.
struct ForeignWindowRooms {
    const Connection& connection;
    Loop& loop;
    CanvasFlush& flush;
    PictureRefusal& refusal;
    int& shownWindows;
    std::function<void()> end;
};

class ForeignWindow final : public EventHandler,
                            public std::enable_shared_from_this<ForeignWindow> {
public:
    ForeignWindow(ForeignWindowRooms rooms, const ForeignWindowFacts& facts,
                  const FormDesign& design, WindowListener& listener);
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // The first: drawn into from now on, the form activated at the top of the loop. Nothing
    // is asked of the window itself.
    void Show();
    // The form is done with it: nothing more reaches the form, and the window is left as it is.
    void Close();
    void Repaint();
    RetainedCanvas& Canvas() { return canvas_; }

    bool Handle(const xcb_generic_event_t& event) override;

private:
    struct Timer {
        ForeignWindow* window;
        Handler handler;
        double seconds;
    };
    static void OnTimer(void* data);
    static void OnShown(void* data);

    ForeignWindowRooms rooms_;
    xcb_window_t window_;
    RetainedCanvas canvas_;
    ListenerGate gate_;
    std::vector<Timer> timers_;
    bool shown_ = false;
};
