#pragma once

#include <FL/Fl_Widget.H>

#include <memory>
#include <vector>

#include "platform/rules/FlushPacing.h"
#include "platform/rules/ListenerGate.h"
#include "platform/rules/PendingDamage.h"
#include "platform/x11/Canvas.h"
#include "platform/x11/ServerMarker.h"

// The client area of a form below its menu bar: shows the retained picture and turns the
// mouse and the keyboard into the form's events, in pixels from its top-left corner.
class DrawingArea : public Fl_Widget {
public:
    // An area that does not take keys leaves them to the window's controls.
    DrawingArea(int x, int y, int width, int height, unsigned long background, ListenerGate& gate,
                bool takesKeys);

    // Controls drawn over the picture, redrawn when the picture under them changes.
    void AddControl(Fl_Widget& control) { controls_.push_back(&control); }

    // The picture; what a drawing operation on it changed is marked with MarkChanged, and
    // reaches the window at the next pump or return to the event loop.
    Canvas& canvas() { return *canvas_; }
    void MarkChanged(const PixelRect& changed) { changed_.Add(changed); }
    // The whole area to the background colour.
    void Erase() { MarkChanged(canvas_->Erase()); }
    // Erases, and copies the erased area to the window now.
    void Repaint();

    // Copies what was marked as changed to the window, and has the controls over it redrawn.
    void CopyChanged();
    // How many pixels CopyChanged would copy now.
    long ChangedPixels() const;

    // The picture asked for now, once its window is shown, for its answer to be in by the
    // window's first expose. Asked by the window once its start is written: the request goes
    // on a connection of its own underneath, and Xlib writes out what it holds before it.
    void AskPictureAhead();

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int width, int height) override;

    // The toolkit merges the moves it reads in one go into one, and a button released right
    // after drops the last of them: a fast drag would lose marks. Seeing every event first
    // (a system handler), this gives a drag in an area each of its moves as the server sent
    // them.
    static int TakeDragMotion(void* xevent, void*);

private:
    // Where the canvas draws while it has no picture.
    void ShowCanvasInWindow();
    int HandleMouse(int event);
    int HandleKey(int event);
    float LocalX() const;
    float LocalY() const;

    std::unique_ptr<Canvas> canvas_;
    ListenerGate& gate_;
    std::vector<Fl_Widget*> controls_;
    PendingDamage changed_;
    const bool takesKeys_;
    bool pressedInside_ = false;
};

// The drawing areas of the open windows, kept by the platform that makes the windows: what
// each has marked as changed is copied at every pump and at every turn of the toolkit's loop,
// never more than about a picture ahead of the server (FlushPacing).
class LiveAreas {
public:
    explicit LiveAreas(_XDisplay* display) : marker_(display) {}

    void Add(DrawingArea& area) { areas_.push_back(&area); }
    void Remove(DrawingArea& area) { std::erase(areas_, &area); }
    void CopyChanged();

private:
    std::vector<DrawingArea*> areas_;
    FlushPacing pacing_;
    ServerMarker marker_;
};
