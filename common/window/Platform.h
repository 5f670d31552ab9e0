#pragma once

#include <memory>

#include "common/window/Color.h"
#include "common/window/FormDesign.h"

// The window system under the layer: one implementation on the toolkit, one in the tests
// that records. Everything here is in pixels; units and drawing state belong to Form.

struct PointF {
    float x = 0;
    float y = 0;

    friend constexpr bool operator==(PointF, PointF) = default;
};

struct Pen {
    Color color{};
    int width = 1; // pixels, at least 1

    friend constexpr bool operator==(Pen, Pen) = default;
};

// Mouse buttons as bits, and the modifier keys.
enum MouseButton : int { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum ShiftState : int { ShiftKey = 1, CtrlKey = 2, AltKey = 4 };

// What a window reports to its form, one event at a time.
class WindowListener {
public:
    // The window became the program's active window.
    virtual void Activated() = 0;
    virtual void MouseDown(int button, int shift, float x, float y) = 0;
    virtual void MouseUp(int button, int shift, float x, float y) = 0;
    // buttons: those held, 0 when none.
    virtual void MouseMove(int buttons, int shift, float x, float y) = 0;
    // A press and release of a button over the drawing area, after its MouseUp.
    virtual void Clicked() = 0;
    virtual void KeyDown(int keyCode, int shift) = 0;
    virtual void KeyUp(int keyCode, int shift) = 0;
    // A key that produces a character, after its KeyDown.
    virtual void CharacterTyped(int character) = 0;
    // The window system asks to close the window (its close control, Alt+F4).
    virtual void CloseRequested() = 0;
    // A menu item, a button or a timer of the design.
    virtual void Command(const Handler& handler) = 0;

protected:
    ~WindowListener() = default;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default; // closes the window

    // Maps the window, or raises and focuses it when it is already shown.
    virtual void Show() = 0;

    // The drawing area in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Device operations in pixel coordinates, unrounded.
    virtual void Line(PointF from, PointF to, Pen pen) = 0;
    virtual void Dot(PointF at, Pen pen) = 0; // a filled round dot, the pen's width across
    virtual void Box(PointF corner1, PointF corner2, Pen pen) = 0; // an outline
    virtual void Circle(PointF centre, float radius, Pen pen) = 0; // an outline
    // The whole drawing area to the background colour, shown at the next pump.
    virtual void Erase() = 0;
    // Erases and shows the erased area now.
    virtual void Repaint() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // The window starts hidden; its timers run from its creation.
    virtual std::unique_ptr<PlatformWindow> CreateWindow(const FormDesign& design,
                                                         WindowListener& listener) = 0;
    virtual double TwipsPerPixel() const = 0;
    // Handles every pending event, re-entrantly, and shows what was drawn.
    virtual void PumpEvents() = 0;
    // Runs until no window is open.
    virtual void RunEventLoop() = 0;
    [[noreturn]] virtual void EndProgram() = 0;
    virtual float NextRandom() = 0;
};
