/*
 * Connects a form's handlers and drawing calls to its platform window. Events arrive in pixels,
 * are converted to the form's unit and passed to the Form_ handlers; drawing goes the other way,
 * from units to pixels. Load creates the window and Close destroys it, and window_ being null
 * marks a closed form in between. The event methods and Close call shared_from_this, so a form has
 * to be owned by a shared_ptr.
 */
#include "common/window/Form.h"

#include <algorithm>

Form::~Form() = default;

void Form::Load(FormOwner& owner)
{
    // Owner, unit, window and size are all set before Form_Load, so that handler can already draw,
    // measure or switch the scale.
    owner_ = &owner;
    unitsPerPixel_ = owner.platform().TwipsPerPixel();
    window_ = owner.platform().CreateWindow(Design(), *this);
    lastWidth_ = window_->Width();
    lastHeight_ = window_->Height();
    Form_Load();
}

void Form::Show()
{
    if (window_) {
        window_->Show();
    }
}

bool Form::Close()
{
    // Closing a form that has no window counts as success and does not raise Form_Unload again.
    if (!window_) {
        return true;
    }
    // The form may be released by Forget below while one of its handlers still runs.
    const auto keepAlive = shared_from_this();
    std::int16_t cancel = 0;
    Form_Unload(cancel);
    // Form_Unload may itself have closed this form through a nested Close. The window is then gone
    // and the owner already told, so the steps below must not run twice.
    if (cancel != 0 || !window_) {
        return cancel == 0;
    }
    // The size has to be read before the window goes; InnerWidth and InnerHeight fall back to it
    // afterwards.
    lastWidth_ = window_->Width();
    lastHeight_ = window_->Height();
    window_.reset();
    owner_->Forget(*this);
    return true;
}

// Units and state.

void Form::SetPixelScale() { unitsPerPixel_ = 1.0; }

// At 15 twips per pixel, 300 units become 20 pixels. After SetPixelScale the ratio is 1 and values
// pass through unchanged.
float Form::ToPixels(float units) const { return static_cast<float>(units / unitsPerPixel_); }

PointF Form::ToPixels(float x, float y) const { return {ToPixels(x), ToPixels(y)}; }

float Form::FromPixels(float pixels) const { return static_cast<float>(pixels * unitsPerPixel_); }

float Form::InnerWidth() const
{
    return FromPixels(static_cast<float>(window_ ? window_->Width() : lastWidth_));
}

float Form::InnerHeight() const
{
    return FromPixels(static_cast<float>(window_ ? window_->Height() : lastHeight_));
}

void Form::SetPenWidth(std::int16_t width) { penWidth_ = width; }

void Form::SetPenColor(Color color) { penColor_ = color; }

Pen Form::CurrentPen() const
{
    // A width below 1 (a computed width that rounded to 0) draws as 1.
    return Pen{penColor_, std::max<int>(penWidth_, 1)};
}

// Drawing. A closed form keeps its state but draws nothing.

void Form::PlotPoint(float x, float y) { PlotPoint(x, y, penColor_); }

void Form::PlotPoint(float x, float y, Color color)
{
    if (window_) {
        window_->Dot(ToPixels(x, y), Pen{color, CurrentPen().width});
    }
}

void Form::DrawLine(float x1, float y1, float x2, float y2)
{
    if (window_) {
        window_->Line(ToPixels(x1, y1), ToPixels(x2, y2), CurrentPen());
    }
    // Kept in form units and moved even without a window, so a following DrawLineTo starts from
    // here.
    currentPoint_ = {x2, y2};
}

void Form::DrawLineTo(float x2, float y2) { DrawLine(currentPoint_.x, currentPoint_.y, x2, y2); }

void Form::DrawBox(float x1, float y1, float x2, float y2)
{
    if (window_) {
        window_->Box(ToPixels(x1, y1), ToPixels(x2, y2), CurrentPen());
    }
    currentPoint_ = {x2, y2};
}

void Form::DrawCircle(float x, float y, float radius, Color color)
{
    if (window_) {
        // The given colour applies to this circle alone, while the width still comes through
        // CurrentPen and its minimum of 1.
        window_->Circle(ToPixels(x, y), ToPixels(radius), Pen{color, CurrentPen().width});
    }
    currentPoint_ = {x, y};
}

void Form::ClearForm()
{
    if (window_) {
        window_->Erase();
    }
    currentPoint_ = {};
}

// Unlike ClearForm, this leaves the current point where it was.
void Form::Repaint()
{
    if (window_) {
        window_->Repaint();
    }
}

// Events from the window. Each keeps the form alive while its handler runs, since a
// handler may close its own form from inside PumpEvents.

void Form::Activated()
{
    if (activating_) {
        return; // an earlier run still waits in PumpEvents
    }
    const auto keepAlive = shared_from_this();
    activating_ = true;
    // Clears the flag on every way out of the handler, exceptions included. Being declared after
    // keepAlive, it is destroyed first, while the form still exists.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{activating_};
    Form_Activate();
}

void Form::MouseDown(int button, int shift, float x, float y)
{
    const auto keepAlive = shared_from_this();
    Form_MouseDown(static_cast<std::int16_t>(button), static_cast<std::int16_t>(shift),
                   FromPixels(x), FromPixels(y));
}

void Form::MouseUp(int button, int shift, float x, float y)
{
    const auto keepAlive = shared_from_this();
    Form_MouseUp(static_cast<std::int16_t>(button), static_cast<std::int16_t>(shift), FromPixels(x),
                 FromPixels(y));
}

void Form::MouseMove(int buttons, int shift, float x, float y)
{
    const auto keepAlive = shared_from_this();
    Form_MouseMove(static_cast<std::int16_t>(buttons), static_cast<std::int16_t>(shift),
                   FromPixels(x), FromPixels(y));
}

void Form::Clicked()
{
    const auto keepAlive = shared_from_this();
    Form_Click();
}

void Form::KeyDown(int keyCode, int shift)
{
    const auto keepAlive = shared_from_this();
    Form_KeyDown(static_cast<std::int16_t>(keyCode), static_cast<std::int16_t>(shift));
}

void Form::KeyUp(int keyCode, int shift)
{
    const auto keepAlive = shared_from_this();
    Form_KeyUp(static_cast<std::int16_t>(keyCode), static_cast<std::int16_t>(shift));
}

void Form::CharacterTyped(int character)
{
    const auto keepAlive = shared_from_this();
    Form_KeyPress(static_cast<std::int16_t>(character));
}

void Form::CloseRequested()
{
    const auto keepAlive = shared_from_this();
    const bool endsProgram = Design().closeEndsProgram;
    // A cancelled close leaves the program running. Only this path looks at closeEndsProgram; a
    // form closed through UnloadForm does not end the program by it.
    if (Close() && endsProgram) {
        owner_->EndProgram();
    }
}

void Form::Command(const Handler& handler)
{
    // A design entry without a handler arrives here empty and is ignored.
    if (handler) {
        const auto keepAlive = shared_from_this();
        (this->*handler.member)();
    }
}
