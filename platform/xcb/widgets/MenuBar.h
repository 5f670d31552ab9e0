#pragma once

// MenuBar: a window's menu bar and its dropdowns, drawn by the layer itself from the design's
// menu table. It owns the bar at the top of its window (a raised grey face, the titles with
// their access keys underlined, the open one highlighted), the Dropdown under the open title
// (placed inside the title's monitor), which title and item the keyboard or the pointer is on,
// and what a key or a click does there (platform/rules/MenuKeys.h, MenuLook.h): Alt and a
// title's letter opens it, from inside a dropdown too; a plain letter picks an item of the
// open dropdown only; arrows, Return, Space, Escape; a click outside closes.
//
// While the menus are open the pointer is grabbed to the bar's window, so that a click
// anywhere comes to the bar; the grab is let go on every way out: an item or a command
// chosen, Escape, a click outside, the window closed (Shut), the program ending. Keys come
// to the window that has the focus anyway: none is grabbed. The chosen entry's handler is
// handed on once the menus have closed, and the closed hook runs after it, whatever closed
// them.
//
// It waits for no reply: the grab's answer is not read (with the pointer held by another
// client, the menus answer the keys alone), and the bar's place on the root comes with the
// event that opens the menus (its pointer's place in the window and on the root).
//
//     MenuBar bar(design.menu, {connection, window, root, visual, pixelOf, monitors, screen},
//                 text, 14, 25, {.chosen = [&](const Handler& h) { form.Command(h); }});
//     bar.Resize(width);                       // and at each expose of the bar: bar.Draw()
//     if (bar.Key(keyboard.Translate(press), {press.root_x - press.event_x, ...})) ...
//     if (bar.HandleOwn(*event) || bar.Pointer(*event)) ...

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/window/FormDesign.h"
#include "platform/rules/ButtonLook.h"
#include "platform/rules/MenuKeys.h"
#include "platform/rules/PixelRect.h"
#include "platform/xcb/Keys.h"
#include "platform/xcb/Text.h"
#include "platform/xcb/widgets/Controls.h"
#include "platform/xcb/widgets/Dropdown.h"

struct MenuBarScreen {
    xcb_connection_t* connection;
    xcb_window_t window; // the bar is at its top, across its width
    xcb_window_t root;
    xcb_visualid_t visual; // the window's, the dropdown's too
    std::function<std::uint32_t(Color)> pixelOf;
    std::vector<PixelRect> monitors; // on the root; none: the whole screen is one
    PixelRect screen;
};

struct MenuBarHooks {
    std::function<void(const Handler&)> chosen = {};
    std::function<void()> closed = {};
};

// A window's place on the root.
struct RootOrigin {
    int x = 0;
    int y = 0;
};

class MenuBar {
public:
    MenuBar(std::vector<MenuItem> menu, MenuBarScreen screen, TextRenderer& text,
            int textPixels, int height, MenuBarHooks hooks);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    int Height() const { return height_; }
    bool IsOpen() const { return focus_.title.has_value(); }
    const MenuFocus& Focus() const { return focus_; }
    const Dropdown& OpenDropdown() const { return dropdown_; }

    void Resize(int width);
    void Draw();

    // A key press in the bar's window, whose place on the root is `origin`: whether the
    // menus took it (every key while they are open).
    bool Key(const KeyInput& press, RootOrigin origin);
    // A button press or release or a motion in the bar's window (while the menus are open,
    // the grab sends it every one): whether the menus took it.
    bool Pointer(const xcb_generic_event_t& event);
    // The dropdown window's own events.
    bool HandleOwn(const xcb_generic_event_t& event) { return dropdown_.Handle(event); }

    // Closes the menus with the closed hook, as Escape does.
    void CloseMenus();
    // Closes them with no hook: the window or the program is going.
    void Shut();

private:
    void Layout();
    void FocusOn(std::size_t title, std::optional<std::size_t> item);
    void ShowDropdown();
    // Closes the menus, hands on the handler, then runs the closed hook.
    void Choose(Handler handler);
    void CloseQuietly();
    void Grab();
    PixelRect BarOnRoot() const;
    PixelRect MonitorOf(int rootX, int rootY) const;

    std::vector<MenuItem> menu_;
    MenuBarScreen screen_;
    TextRenderer& text_;
    int textPixels_;
    int height_;
    MenuBarHooks hooks_;
    ControlPainter painter_;
    Dropdown dropdown_;
    const TextFace* face_ = nullptr; // opened at the first drawing or key
    std::vector<ShownCaption> titles_;
    std::vector<PixelRect> titleBoxes_;
    int width_ = 0;
    MenuFocus focus_;
    RootOrigin origin_;
    bool grabbed_ = false;
    // A press on a command's title, chosen if the release is over it too.
    std::optional<std::size_t> pressedCommand_;
};
