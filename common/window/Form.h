#pragma once

#include <cstdint>
#include <memory>

#include "common/window/Color.h"
#include "common/window/FormDesign.h"
#include "common/window/Platform.h"

class Form;

// What a form needs of the program that loaded it. The program holds its forms; a form
// knows it only through this.
class FormOwner {
public:
    virtual Platform& platform() const = 0;
    // The form closed: the owner lets it go.
    virtual void Forget(const Form& form) = 0;
    [[noreturn]] virtual void EndProgram() = 0;

protected:
    ~FormOwner() = default;
};

// A window of a program. A form class derives from Form, gives its design table and
// overrides the events it handles. Every form exists once per program and belongs to the
// layer: ShowForm<F>() loads and shows it, UnloadForm<F>() closes it.
//
// The drawing members keep the drawing state (unit, pen width, pen colour, current point),
// convert to pixels and hand device operations to the form's window. Coordinates are in
// the form's unit: twips until SetPixelScale, pixels afterwards.
class Form : public std::enable_shared_from_this<Form>, private WindowListener {
public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    virtual const FormDesign& Design() const = 0;

    // Events: empty unless a form handles them.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Click() {}
    virtual void Form_MouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/,
                                float /*y*/)
    {
    }
    virtual void Form_MouseUp(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/,
                              float /*y*/)
    {
    }
    virtual void Form_MouseMove(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/,
                                float /*y*/)
    {
    }
    virtual void Form_KeyDown(std::int16_t /*keyCode*/, std::int16_t /*shift*/) {}
    virtual void Form_KeyUp(std::int16_t /*keyCode*/, std::int16_t /*shift*/) {}
    virtual void Form_KeyPress(std::int16_t /*character*/) {}
    // Leaving cancel 0 lets the form close.
    virtual void Form_Unload(std::int16_t& /*cancel*/) {}

    // Drawing.
    void SetPixelScale();
    float InnerWidth() const;
    float InnerHeight() const;
    void SetPenWidth(std::int16_t width);
    void SetPenColor(Color color);
    void PlotPoint(float x, float y);
    void PlotPoint(float x, float y, Color color);
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawLineTo(float x2, float y2);
    void DrawBox(float x1, float y1, float x2, float y2);
    void DrawCircle(float x, float y, float radius, Color color);
    void ClearForm();
    void Repaint();

    PointF CurrentPoint() const { return currentPoint_; }
    std::int16_t PenWidth() const { return penWidth_; }
    Color PenColor() const { return penColor_; }
    bool IsPixelScale() const { return unitsPerPixel_ == 1.0; }
    // False once the form has been closed; drawing on a closed form does nothing.
    bool IsLoaded() const { return window_ != nullptr; }

private:
    // The program loads, shows and closes its forms.
    friend class Program;

    void Load(FormOwner& owner);
    void Show();
    bool Close(); // raises Form_Unload; false when the form cancelled

    float ToPixels(float units) const;
    PointF ToPixels(float x, float y) const;
    Pen CurrentPen() const;
    float FromPixels(float pixels) const;

    void Activated() override;
    void MouseDown(int button, int shift, float x, float y) override;
    void MouseUp(int button, int shift, float x, float y) override;
    void MouseMove(int buttons, int shift, float x, float y) override;
    void Clicked() override;
    void KeyDown(int keyCode, int shift) override;
    void KeyUp(int keyCode, int shift) override;
    void CharacterTyped(int character) override;
    void CloseRequested() override;
    void Command(const Handler& handler) override;

    FormOwner* owner_ = nullptr;
    std::unique_ptr<PlatformWindow> window_;
    double unitsPerPixel_ = 1.0;
    std::int16_t penWidth_ = 1;
    Color penColor_{}; // black
    PointF currentPoint_{};
    // The size last seen, for a handler that reads it after its form was closed.
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool activating_ = false;
};
