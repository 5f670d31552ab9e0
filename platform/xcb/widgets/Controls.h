#pragma once

// Controls: the labels and buttons of a dialog, drawn by the layer itself onto the dialog's
// window. It owns their look (platform/rules/ButtonLook.h: a grey face, a two-pixel bevel,
// a dotted focus box), their captions drawn by Text with the access key underlined, and
// what presses a button: its access key alone or with Alt, Space while it has the focus, a
// click released over it. Keys come translated by Keys; pointer positions are the window's.
//
// It asks nothing of the server and waits for no reply: drawing is fills and Text's glyphs.
//
//     ControlPainter painter({connection, window, pixelOf}, text, {window, visual});
//     Label credit("The zorv graphics programs", {17, 17, 293, 18});
//     Button ok("&OK", {133, 100, 59, 26});
//     ok.SetFocused(true);
//     credit.Draw(painter, face);  ok.Draw(painter, face);   // at each expose
//     if (ok.Key(keyboard.Translate(press))) ...             // the button's command
//     ok.Press(x, y); ok.Move(x, y); if (ok.Release(x, y)) ...

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rules/ButtonLook.h"
#include "platform/rules/PixelRect.h"
#include "platform/xcb/Keys.h"
#include "platform/xcb/Text.h"

// The window the controls are drawn on, and how a colour becomes a pixel of its visual.
struct ControlWindow {
    xcb_connection_t* connection;
    xcb_window_t window;
    std::function<std::uint32_t(Color)> pixelOf;
};

// Fills and text onto one window, for as long as it lives: its graphics context is made at
// the first fill and freed with it.
class ControlPainter {
public:
    ControlPainter(ControlWindow window, TextRenderer& text, TextTarget target);
    ~ControlPainter();
    ControlPainter(const ControlPainter&) = delete;
    ControlPainter& operator=(const ControlPainter&) = delete;

    void Fill(const std::vector<PixelRect>& rects, Color color);
    void Text(const TextFace& face, CaptionPen pen, const ShownCaption& caption, Color color);

private:
    ControlWindow window_;
    TextSurface text_;
    xcb_gcontext_t gc_ = 0;
};

// A caption in a box of the dialog's design, on the dialog's background, left-aligned.
class Label {
public:
    Label(std::string text, PixelRect box, Color background = kControlFace)
        : text_{std::move(text), std::nullopt}, box_(box), background_(background)
    {
    }
    void Draw(ControlPainter& painter, const TextFace& face) const;

private:
    ShownCaption text_; // shown as it stands: a label has no access key
    PixelRect box_;
    Color background_;
};

// A push button with an access key in its caption; no default button.
class Button {
public:
    Button(std::string_view caption, PixelRect rect);

    void SetFocused(bool focused) { focused_ = focused; }
    bool Focused() const { return focused_; }
    // Whether it shows pressed now (the mouse holds it down over it).
    bool ShowsPressed() const { return pointer_.ShowsPressed(); }

    // Whether the key press presses the button. Releases go elsewhere.
    bool Key(const KeyInput& press) const;
    // The mouse's first button at the window's point; after each, the button is drawn again
    // where its look changed.
    void Press(int x, int y) { pointer_.Press(x, y); }
    void Move(int x, int y) { pointer_.Move(x, y); }
    // Whether the release clicks the button.
    bool Release(int x, int y) { return pointer_.Release(x, y); }

    void Draw(ControlPainter& painter, const TextFace& face) const;

private:
    std::string caption_;
    ShownCaption shown_;
    PixelRect rect_;
    bool focused_ = false;
    ButtonPointer pointer_;
};
