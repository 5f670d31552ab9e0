#include "platform/fltk/DrawingArea.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdio>

#include "platform/fltk/InputTranslation.h"

namespace {

unsigned long PixelOf(Color color) { return fl_xpixel(color.red, color.green, color.blue); }

// Said once: a server short of memory refuses each picture asked for after that too.
void SayPictureRefused(int width, int height)
{
    static bool said = false;
    if (said) {
        return;
    }
    said = true;
    // The windows' class is the program's name.
    std::fprintf(stderr,
                 "%s: the X server refused a %dx%d picture; drawing straight to the window, "
                 "so what is covered is lost\n",
                 Fl_Window::default_xclass(), width, height);
}

CanvasTarget ToolkitScreen()
{
    return {fl_display, fl_screen, fl_visual->depth, &PixelOf, &SayPictureRefused};
}

} // namespace

DrawingArea::DrawingArea(int x, int y, int width, int height, unsigned long background,
                         ListenerGate& gate, bool takesKeys)
    : Fl_Widget(x, y, width, height),
      canvas_(std::make_unique<Canvas>(ToolkitScreen(), width, height, background)), gate_(gate),
      takesKeys_(takesKeys)
{
    box(FL_NO_BOX);
}

void DrawingArea::CopyChanged()
{
    canvas_->TakeAnsweredPicture();
    if (changed_.IsEmpty()) {
        return;
    }
    // The picture goes straight to the window, past the toolkit's redraw and its shared
    // drawing context; only the controls it covered are redrawn over it, by the toolkit
    // right after. A window not shown gets the whole picture when it is first exposed.
    Fl_Window* top = window();
    if (top != nullptr && top->shown()) {
        canvas_->CopyToWindow(fl_xid(top), x(), y(), changed_);
        for (const PixelRect& part : changed_.Parts()) {
            const PixelRect inWindow{x() + part.x, y() + part.y, part.width, part.height};
            for (Fl_Widget* control : controls_) {
                if (inWindow.Intersects({control->x(), control->y(), control->w(), control->h()})) {
                    control->redraw();
                }
            }
        }
    }
    changed_.Clear();
}

long DrawingArea::ChangedPixels() const
{
    Fl_Window* top = window();
    if (changed_.IsEmpty() || top == nullptr || !top->shown()) {
        return 0;
    }
    const PixelRect copied = changed_.Bounds().Intersection({0, 0, w(), h()});
    return copied.IsEmpty() ? 0 : static_cast<long>(copied.width) * copied.height;
}

void DrawingArea::Repaint()
{
    Erase();
    CopyChanged();
    Fl::flush(); // the controls over it
}

void DrawingArea::draw()
{
    // Whatever is to be repainted inside the area comes from the picture, never more:
    // the menu bar above keeps its own pixels.
    fl_push_clip(x(), y(), w(), h());
    canvas_->CopyAllToWindow(fl_window, fl_clip_region(), x(), y());
    fl_pop_clip();
}

void DrawingArea::resize(int x, int y, int width, int height)
{
    Fl_Widget::resize(x, y, width, height);
    canvas_->Resize(width, height);
    ShowCanvasInWindow();
}

void DrawingArea::ShowCanvasInWindow()
{
    Fl_Window* top = window();
    const bool shown = top != nullptr && top->shown();
    canvas_->ShowIn(shown ? fl_xid(top) : 0, x(), y());
}

void DrawingArea::AskPictureAhead()
{
    Fl_Window* top = window();
    if (top != nullptr && top->shown()) {
        // A full-screen window has its size by now; one that the window manager resizes
        // before its first draw has its picture asked anew at that size.
        canvas_->AskAhead();
    }
}

float DrawingArea::LocalX() const { return static_cast<float>(Fl::event_x() - x()); }

float DrawingArea::LocalY() const { return static_cast<float>(Fl::event_y() - y()); }

int DrawingArea::handle(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE: return HandleMouse(event);
    case FL_ENTER:
    case FL_LEAVE: return 1; // moves arrive only at a widget that wants them
    case FL_FOCUS:
    case FL_UNFOCUS: return takesKeys_ ? 1 : 0;
    case FL_KEYDOWN:
    case FL_KEYUP: return HandleKey(event);
    case FL_SHOW:
    case FL_HIDE: ShowCanvasInWindow(); return 0;
    default: return 0;
    }
}

int DrawingArea::TakeDragMotion(void* xevent, void*)
{
    constexpr unsigned heldButtons = Button1Mask | Button2Mask | Button3Mask;
    const XEvent& x = *static_cast<const XEvent*>(xevent);
    if (x.type != MotionNotify || (x.xmotion.state & heldButtons) == 0 || Fl::grab() != nullptr) {
        return 0;
    }
    auto* area = dynamic_cast<DrawingArea*>(Fl::pushed());
    if (area == nullptr || area->window() == nullptr || !area->window()->shown() ||
        fl_xid(area->window()) != x.xmotion.window) {
        return 0;
    }
    // The event as the toolkit would have given it: its state bits are X's, moved up.
    Fl::e_x = x.xmotion.x;
    Fl::e_y = x.xmotion.y;
    Fl::e_x_root = x.xmotion.x_root;
    Fl::e_y_root = x.xmotion.y_root;
    Fl::e_state = static_cast<int>(x.xmotion.state << 16);
    fl_event_time = x.xmotion.time;
    area->HandleMouse(FL_DRAG);
    return 1;
}

int DrawingArea::HandleMouse(int event)
{
    const float x = LocalX();
    const float y = LocalY();
    const int shift = ShiftBits();
    switch (event) {
    case FL_PUSH: {
        const int button = ButtonBit(Fl::event_button());
        if (button == 0) {
            return 0;
        }
        if (takesKeys_) {
            Fl::focus(this);
        }
        pressedInside_ = true;
        gate_.Dispatch([&](WindowListener& form) { form.MouseDown(button, shift, x, y); });
        return 1;
    }
    case FL_RELEASE: {
        const int button = ButtonBit(Fl::event_button());
        if (button == 0) {
            return 0;
        }
        const bool click = pressedInside_ && Fl::event_inside(this);
        pressedInside_ = false;
        if (gate_.Dispatch([&](WindowListener& form) { form.MouseUp(button, shift, x, y); }) &&
            click) {
            gate_.Dispatch([](WindowListener& form) { form.Clicked(); });
        }
        return 1;
    }
    default: {
        const int buttons = HeldButtons();
        gate_.Dispatch([&](WindowListener& form) { form.MouseMove(buttons, shift, x, y); });
        return 1;
    }
    }
}

int DrawingArea::HandleKey(int event)
{
    if (!takesKeys_) {
        return 0;
    }
    const int code = PressedKeyCode();
    const int shift = ShiftBits();
    // Keys with Alt held go on to the menu bar's access keys as well, and type nothing.
    const bool alt = AltHeld();
    const int handled = alt ? 0 : 1;
    if (event == FL_KEYUP) {
        return gate_.Dispatch([&](WindowListener& form) { form.KeyUp(code, shift); }) ? handled : 1;
    }
    const int character = alt ? -1 : TypedCharacter();
    if (!gate_.Dispatch([&](WindowListener& form) { form.KeyDown(code, shift); })) {
        return 1;
    }
    if (character >= 0 &&
        !gate_.Dispatch([&](WindowListener& form) { form.CharacterTyped(character); })) {
        return 1;
    }
    return handled;
}

void LiveAreas::CopyChanged()
{
    // A frame of the largest picture is the one to pace: a dialog's small picture beside it
    // would otherwise let two of its frames go between markers.
    long changed = 0;
    long largest = 0;
    for (const DrawingArea* area : areas_) {
        changed += area->ChangedPixels();
        largest = std::max(largest, static_cast<long>(area->w()) * area->h());
    }
    for (DrawingArea* area : areas_) {
        area->CopyChanged();
    }
    // The copies go first: the server has them to do while the answer comes back.
    if (pacing_.MarkerDue(changed, largest)) {
        marker_.WaitAnswered();
        marker_.Send();
    }
}
