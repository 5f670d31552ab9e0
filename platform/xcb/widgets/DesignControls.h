#pragma once

// DesignControls: a window's labels and buttons as its design places them (widgets/Controls.h
// draws each). It owns one child window per control, which the window's drawing area never
// paints over (the server clips the area's copies by its children): a label stands over the
// picture as the toolkit's always did, and each control's exposures are its own. Input is
// the top-level window's: the children select their exposures only, so keys and the pointer
// come to the window, in its coordinates, and are handed here first.
//
// Which button has the focus: the first, or the last one clicked; it shows its focus box
// while the window has the keyboard.
//
// It asks nothing of the server and waits for no reply.
//
//     DesignControls controls({connection, window, visual, pixelOf}, text, 14, design,
//                             twipsPerPixel, menuBarHeight);
//     controls.Expose(expose);                      // a child's: drawn again
//     controls.SetWindowFocused(true);               // at the window's FocusIn
//     if (auto h = controls.Key(keyboard.Translate(press))) form.Command(*h);
//     if (controls.Press(x, y)) ...; controls.Move(x, y); controls.Release(x, y)

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/window/FormDesign.h"
#include "platform/rules/PixelRect.h"
#include "platform/xcb/Keys.h"
#include "platform/xcb/Text.h"
#include "platform/xcb/widgets/Controls.h"

struct ControlsWindow {
    xcb_connection_t* connection;
    xcb_window_t window; // the top-level the controls are children of
    xcb_visualid_t visual;
    std::function<std::uint32_t(Color)> pixelOf;
};

class DesignControls {
public:
    // `areaTop`: where the design's coordinates start in the window (below its menu bar).
    DesignControls(ControlsWindow window, TextRenderer& text, int textPixels,
                   const FormDesign& design, double twipsPerPixel, int areaTop, Color background);
    // Frees what was made on the children, and the children, before the window goes.
    ~DesignControls();
    DesignControls(const DesignControls&) = delete;
    DesignControls& operator=(const DesignControls&) = delete;

    // An expose of one of the controls' windows: drawn again once its last part came. Returns
    // whether the window is one of theirs.
    bool Expose(const xcb_expose_event_t& expose);
    // Whether the window has the keyboard, which shows the focused button's focus box.
    void SetWindowFocused(bool focused);

    // The handler of the button a key press presses, if any.
    std::optional<Handler> Key(const KeyInput& press);
    // The first mouse button at the window's point: whether it went to a button.
    bool Press(int x, int y);
    void Move(int x, int y);
    // The handler of the button the release clicks, if any; whether a button held the press
    // is `held`.
    std::optional<Handler> Release(int x, int y, bool* held = nullptr);

private:
    struct Control;
    struct ButtonControl;

    const TextFace& Face();
    void DrawButton(ButtonControl& button);
    void FocusOn(std::size_t index);

    ControlsWindow window_;
    TextRenderer& text_;
    int textPixels_;
    const TextFace* face_ = nullptr; // opened at the first drawing, not with the window
    std::vector<std::unique_ptr<Control>> labels_;
    std::vector<std::unique_ptr<ButtonControl>> buttons_;
    std::size_t focusedButton_ = 0;
    bool windowFocused_ = false;
    std::optional<std::size_t> heldButton_; // the one a press went to, until its release
};
