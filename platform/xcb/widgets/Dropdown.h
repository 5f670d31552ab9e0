#pragma once

// Dropdown: the list of a menu title's items, in a window of the program's own that the
// window manager leaves alone (override-redirect), so that it opens at once where it is put
// and over whatever is there, and closes without a trace: what it covered is the windows'
// own to paint again. One window serves every title of a bar: made at the first open, moved
// and sized for each, unmapped as the menus close, destroyed with the bar.
//
// It asks nothing of the server that has a reply; drawing is fills and Text's glyphs, at each
// expose and at each change of the highlight.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/rules/ButtonLook.h"
#include "platform/rules/MenuLook.h"
#include "platform/rules/PixelRect.h"
#include "platform/xcb/Text.h"
#include "platform/xcb/widgets/Controls.h"

// The screen the dropdown opens on, and how a colour becomes a pixel of its visual.
struct DropdownScreen {
    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_visualid_t visual;
    std::function<std::uint32_t(Color)> pixelOf;
};

class Dropdown {
public:
    Dropdown(DropdownScreen screen, TextRenderer& text);
    ~Dropdown();
    Dropdown(const Dropdown&) = delete;
    Dropdown& operator=(const Dropdown&) = delete;

    // Shows these items at `place` on the root (its size from DropdownSize), one highlighted
    // or none.
    void Show(std::vector<ShownCaption> items, const TextFace& face, const PixelRect& place,
              std::optional<std::size_t> highlighted);
    void Highlight(std::optional<std::size_t> item);
    void Hide();

    bool Shown() const { return shown_; }
    const PixelRect& Place() const { return place_; }
    xcb_window_t Window() const { return window_; }
    // The item at a point of the root, while shown.
    std::optional<std::size_t> ItemAt(int rootX, int rootY) const;
    bool Contains(int rootX, int rootY) const;

    // Its window's own events (exposes): whether the event was one.
    bool Handle(const xcb_generic_event_t& event);

private:
    void Draw();
    void Create();

    DropdownScreen screen_;
    TextRenderer& text_;
    xcb_window_t window_ = 0;
    std::optional<ControlPainter> painter_;
    std::vector<ShownCaption> items_;
    const TextFace* face_ = nullptr;
    PixelRect place_;
    std::optional<std::size_t> highlighted_;
    bool shown_ = false;
    bool exposed_ = false; // since it was last mapped: drawing before that is lost
};
