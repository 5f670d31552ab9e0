#pragma once

#include <FL/Fl_Widget.H>

#include <memory>
#include <vector>

#include "platform/fltk/ListenerGate.h"
#include "platform/fltk/Offscreen.h"
#include "platform/fltk/PendingDamage.h"

// The client area of a form below its menu bar: shows the retained picture and turns the
// mouse and the keyboard into the form's events, in pixels from its top-left corner.
class DrawingArea : public Fl_Widget {
public:
    // A window of fixed size keeps a picture of just its size, others one of the screen's.
    // An area that does not take keys leaves them to the window's controls.
    DrawingArea(int x, int y, int width, int height, unsigned long background, bool fixedSize,
                ListenerGate& gate, bool takesKeys);
    ~DrawingArea() override;

    Offscreen& picture() { return *picture_; }
    // Controls drawn over the picture, redrawn when the picture under them changes.
    void AddControl(Fl_Widget& control) { controls_.push_back(&control); }
    // Marks a changed part of the picture, to be shown once at the next pump or return to
    // the event loop.
    void Show(const PixelRect& changed);
    // Shows what was marked now.
    void ShowPending();
    // Shows what was marked in every area, as the toolkit's check does at each turn of its
    // loop.
    static void ShowAllPending();
    // After the window was unmapped (minimized) and mapped again: the picture is gone.
    void Forget();

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int width, int height) override;

private:
    int HandleMouse(int event);
    int HandleKey(int event);
    float LocalX() const;
    float LocalY() const;

    std::unique_ptr<Offscreen> picture_;
    ListenerGate& gate_;
    std::vector<Fl_Widget*> controls_;
    PendingDamage pending_;
    const bool takesKeys_;
    bool pressedInside_ = false;
};
