/*
 * Gives each label and button whose converted rectangle is not empty a child window, and routes
 * the top-level window's input to them. Exposes find their control by window id; keys and pointer
 * positions are tried against the buttons in turn, positions being shifted into the button's own
 * window. A press records the held button, and moves and the release go to that one until the
 * release clears it. Focus is an index combined with whether the window has the keyboard, so a
 * change of either goes through the same redraw.
 */
#include "platform/xcb/widgets/DesignControls.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/rules/ButtonLook.h"
#include "platform/rules/DeviceUnits.h"

namespace {

// A control's window: its place in the top-level, its own background under what it draws,
// and its exposures its only events.
xcb_window_t MakeChild(const ControlsWindow& parent, const PixelRect& place, std::uint32_t pixel)
{
    // The server refuses a window of zero width or height, and the protocol carries sizes in 16
    // bits: without the clamp, 70000 would wrap to 4464.
    const auto extent = [](int value) {
        return static_cast<std::uint16_t>(
            std::clamp<int>(value, 1, std::numeric_limits<std::uint16_t>::max()));
    };
    // Positions are signed 16-bit on the wire: 40000 is held at 32767, where a bare cast would
    // give -25536.
    const auto coordinate = [](int value) {
        return static_cast<std::int16_t>(std::clamp<int>(
            value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    };
    const xcb_window_t child = xcb_generate_id(parent.connection);
    const std::uint32_t values[] = {pixel, XCB_EVENT_MASK_EXPOSURE};
    // The values must stand in the order of their mask bits, background before events. The border
    // is 0, so the child's own origin falls exactly on `place`, which the pointer arithmetic below
    // relies on.
    xcb_create_window(parent.connection, XCB_COPY_FROM_PARENT, child, parent.window,
                      coordinate(place.x), coordinate(place.y), extent(place.width),
                      extent(place.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, parent.visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(parent.connection, child); // shown with its parent
    return child;
}

// Only the top is shifted by `areaTop`: at 15 twips per pixel and an area starting at 25, a top of
// 300 becomes 25 + 20 = 45, while a left of 150 is just 10.
PixelRect InWindow(int left, int top, int width, int height, double twipsPerPixel, int areaTop)
{
    return {PixelsFromTwips(left, twipsPerPixel), areaTop + PixelsFromTwips(top, twipsPerPixel),
            PixelsFromTwips(width, twipsPerPixel), PixelsFromTwips(height, twipsPerPixel)};
}

} // namespace

// A label in its own window, drawn at the window's corner.
struct DesignControls::Control {
    Control(const ControlsWindow& parent, TextRenderer& text, const PixelRect& place,
            std::uint32_t pixel)
        : window(MakeChild(parent, place, pixel)), place(place),
          painter(ControlWindow{parent.connection, window, parent.pixelOf}, text,
                  TextTarget{window, parent.visual})
    {
    }
    // Declared before `painter`, whose initialiser reads it: members are initialised in
    // declaration order.
    xcb_window_t window;
    PixelRect place; // in the top-level
    ControlPainter painter;
    // Set for the entries of `labels_` and left empty in a ButtonControl, so it may be
    // dereferenced for labels only.
    std::optional<Label> label;
};

struct DesignControls::ButtonControl : Control {
    // The button's rectangle starts at 0, 0 because it is drawn in its own window; `place` keeps
    // the offset for translating the pointer.
    ButtonControl(const ControlsWindow& parent, TextRenderer& text, const ButtonDesign& design,
                  const PixelRect& place)
        : Control(parent, text, place, parent.pixelOf(kControlFace)),
          button(design.caption, {0, 0, place.width, place.height}), handler(design.onClick)
    {
    }
    Button button;
    Handler handler;
};

DesignControls::DesignControls(ControlsWindow window, TextRenderer& text, int textPixels,
                               const FormDesign& design, double twipsPerPixel, int areaTop,
                               Color background)
    : window_(std::move(window)), text_(text), textPixels_(textPixels)
{
    for (const LabelDesign& label : design.labels) {
        const PixelRect place =
            InWindow(label.left, label.top, label.width, label.height, twipsPerPixel, areaTop);
        // A control left out here shifts the indices: if the second of three buttons is empty, the
        // third becomes index 1. Focus and hold count in `buttons_`, not in the design.
        if (place.IsEmpty()) {
            continue;
        }
        auto& control = *labels_.emplace_back(
            std::make_unique<Control>(window_, text_, place, window_.pixelOf(background)));
        control.label.emplace(label.text, PixelRect{0, 0, place.width, place.height}, background);
    }
    // Made after the labels, so the buttons' windows stack above any label they overlap.
    for (const ButtonDesign& button : design.buttons) {
        const PixelRect place =
            InWindow(button.left, button.top, button.width, button.height, twipsPerPixel, areaTop);
        if (place.IsEmpty()) {
            continue;
        }
        buttons_.push_back(std::make_unique<ButtonControl>(window_, text_, button, place));
    }
}

DesignControls::~DesignControls()
{
    // The ids are copied out first, since clearing the lists destroys the controls that hold them.
    std::vector<xcb_window_t> windows;
    for (const auto& control : labels_) {
        windows.push_back(control->window);
    }
    for (const auto& control : buttons_) {
        windows.push_back(control->window);
    }
    // Their pictures and contexts go first, then the windows they were made on.
    labels_.clear();
    buttons_.clear();
    for (const xcb_window_t child : windows) {
        xcb_destroy_window(window_.connection, child);
    }
}

const TextFace& DesignControls::Face()
{
    if (face_ == nullptr) {
        face_ = &text_.Face(textPixels_);
    }
    return *face_;
}

bool DesignControls::Expose(const xcb_expose_event_t& expose)
{
    for (const auto& control : labels_) {
        if (control->window == expose.window) {
            // `count` tells how many exposes are still to follow for this window: for 2, 1, 0 the
            // control is drawn once, at the 0, but all three are reported as taken.
            if (expose.count == 0) {
                control->label->Draw(control->painter, Face());
            }
            return true;
        }
    }
    for (const auto& control : buttons_) {
        if (control->window == expose.window) {
            if (expose.count == 0) {
                DrawButton(*control);
            }
            return true;
        }
    }
    return false;
}

void DesignControls::DrawButton(ButtonControl& control)
{
    control.button.Draw(control.painter, Face());
}

void DesignControls::SetWindowFocused(bool focused)
{
    if (windowFocused_ == focused) {
        return;
    }
    windowFocused_ = focused;
    // The index stays the same; the call only applies the new keyboard state to the button that
    // has it.
    FocusOn(focusedButton_);
}

void DesignControls::FocusOn(std::size_t index)
{
    focusedButton_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        Button& button = buttons_[i]->button;
        // Without the keyboard no button counts as focused, so a new index is merely remembered
        // until the window gets it. Moving from 0 to 2 with the keyboard redraws those two and
        // leaves 1 alone.
        const bool focused = windowFocused_ && i == focusedButton_;
        if (button.Focused() != focused) {
            button.SetFocused(focused);
            DrawButton(*buttons_[i]);
        }
    }
}

std::optional<Handler> DesignControls::Key(const KeyInput& press)
{
    // When two buttons share an access key, the earlier one takes it. The focus does not move.
    for (const auto& control : buttons_) {
        if (control->button.Key(press)) {
            return control->handler;
        }
    }
    return std::nullopt;
}

bool DesignControls::Press(int x, int y)
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        ButtonControl& control = *buttons_[i];
        const PixelRect& place = control.place;
        // The right and bottom edges are outside: a button at 133 of width 59 takes x from 133 to
        // 191.
        if (x >= place.x && x < place.x + place.width && y >= place.y &&
            y < place.y + place.height) {
            heldButton_ = i;
            // Pressed before the focus moves, so that a redraw by FocusOn already shows it down.
            control.button.Press(x - place.x, y - place.y);
            FocusOn(i);
            // Needed even after FocusOn, which draws nothing when this button already had the
            // focus.
            DrawButton(control);
            return true;
        }
    }
    return false;
}

void DesignControls::Move(int x, int y)
{
    if (!heldButton_) {
        return;
    }
    ButtonControl& control = *buttons_[*heldButton_];
    const bool before = control.button.ShowsPressed();
    // The point may lie outside the button and even be negative; the button itself decides whether
    // it still shows pressed.
    control.button.Move(x - control.place.x, y - control.place.y);
    if (control.button.ShowsPressed() != before) {
        DrawButton(control);
    }
}

std::optional<Handler> DesignControls::Release(int x, int y, bool* held)
{
    // The hold ends before anything else, whether or not the release turns out to be a click. A
    // release dragged off the button yields no handler but still sets `held`.
    const std::optional<std::size_t> index = std::exchange(heldButton_, std::nullopt);
    if (held != nullptr) {
        *held = index.has_value();
    }
    if (!index) {
        return std::nullopt;
    }
    ButtonControl& control = *buttons_[*index];
    const bool clicked = control.button.Release(x - control.place.x, y - control.place.y);
    DrawButton(control);
    if (clicked) {
        return control.handler;
    }
    return std::nullopt;
}
