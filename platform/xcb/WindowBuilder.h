#pragma once

// WindowBuilder: a form's top-level window made from its design on an xcb connection, with
// everything the window manager reads as it takes the window on written before the map
// request, in the same batch and without holding the server: caption (WM_NAME, _NET_WM_NAME
// in UTF-8), class (the program's name, and the class the name with a capital), window
// type, owner, size hints, the title bar's functions (_MOTIF_WM_HINTS), the program's icon,
// the start states (_NET_WM_STATE: full screen, skip taskbar), WM_PROTOCOLS
// (WM_DELETE_WINDOW, WM_TAKE_FOCUS), WM_HINTS (input), _NET_WM_PID and WM_CLIENT_MACHINE, and the
// background the server paints until the first draw. A display is made on the pointer's monitor at
// its size, a dialog centred on the work area of its program's monitor
// (platform/rules/WindowStart.h decides where and in which states). Maximize alone is asked right
// after the map request, in the same batch: icewm takes a window that comes with the maximized
// state at its maximized size as the size to restore to, while a request after the map leaves it
// the design size under every window manager the tests run.
//
// It takes no reply and waits for nothing: what it needs of the server (atoms, monitors, work
// area, pointer, the root's visual) comes in from the start's replies, taken by the caller:
//
//     WindowBuilder builder(connection, {atoms, screen, program});
//     BuiltWindow about = builder.Build(design, facts);  // facts: the monitors, the pointer...
//     builder.Map(about);
//     ...                                              // the first picture drawn
//     builder.FirstDrawn(about);
//
// What the window managers need once the window is mapped (activation, states asked again,
// recoveries) is the window policy's.

#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/window/Color.h"
#include "common/window/FormDesign.h"
#include "platform/rules/WindowStart.h"

// The atoms the windows are written with, interned among the start's requests.
struct WindowAtoms {
    xcb_atom_t utf8String = 0;
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t netWmPid = 0;
    xcb_atom_t netWmIcon = 0;
    xcb_atom_t netWmWindowType = 0;
    xcb_atom_t netWmWindowTypeNormal = 0;
    xcb_atom_t netWmWindowTypeDialog = 0;
    xcb_atom_t netWmState = 0;
    xcb_atom_t netWmStateMaximizedVert = 0;
    xcb_atom_t netWmStateMaximizedHorz = 0;
    xcb_atom_t netWmStateFullscreen = 0;
    xcb_atom_t netWmStateSkipTaskbar = 0;
    xcb_atom_t motifWmHints = 0;
    xcb_atom_t wmTakeFocus = 0;
};

// The names of WindowAtoms' members, in their order, for the start's InternAtom requests.
inline constexpr const char* windowAtomNames[] = {
    "UTF8_STRING",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_MOTIF_WM_HINTS",
    "WM_TAKE_FOCUS",
};
// The atoms in windowAtomNames' order.
WindowAtoms WindowAtomsFrom(std::span<const xcb_atom_t> atoms);

// The screen the windows go on, from the connection's setup.
struct WindowScreen {
    xcb_window_t root = 0;
    const xcb_visualtype_t* rootVisual = nullptr; // the visual the windows are made in
    std::uint32_t blackPixel = 0;
    std::uint32_t whitePixel = 0;
};

// Who the windows belong to.
struct WindowProgram {
    std::string name; // the windows' instance name; their class is it with a capital
    // The icon every window carries (_NET_WM_ICON's layout: width, height and pixels, for
    // each size): the program's own table.
    std::span<const unsigned long> icon = {};
};

// A window made, not yet mapped.
struct BuiltWindow {
    xcb_window_t window = 0;
    WindowStart start;
};

class WindowBuilder {
public:
    struct Context {
        WindowAtoms atoms;
        WindowScreen screen;
        WindowProgram program;
    };

    WindowBuilder(xcb_connection_t* connection, Context context);

    // The window, made and named with its states, unmapped; nothing flushed. `owner`: the
    // program's main window, which a dialog over a full-screen display is kept in front of
    // (facts.mainWindowFullScreen says whether it is one).
    BuiltWindow Build(const FormDesign& design, const WindowStartFacts& facts,
                      xcb_window_t owner = XCB_WINDOW_NONE) const;
    // Its map request, then the requests the window manager takes only of a window it holds,
    // which the map request before them gives it: maximize, and for a full-screen window among
    // several monitors the monitor it covers. Flushed.
    void Map(const BuiltWindow& built) const;
    // Once its first picture is drawn: exposed parts keep what they show until the program
    // repaints them, with no flash of the background.
    void FirstDrawn(const BuiltWindow& built) const;

    // The pixel a design's colour is painted with on the screen's visual.
    std::uint32_t PixelOf(Color color) const;

    // The events every top-level window is made to report.
    static constexpr std::uint32_t eventMask =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
        XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    // The layer's background where the design gives none.
    static constexpr Color defaultBackground = MakeColor(192, 192, 192);

private:
    void SetText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const std::string& text) const;
    void SetCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                      std::span<const std::uint32_t> values) const;

    xcb_connection_t* connection_;
    Context context_;
    std::vector<std::uint32_t> icon_; // the table's longs as the property's 32-bit items
    std::string host_;
};
