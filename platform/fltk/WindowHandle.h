#pragma once

#include "common/window/Platform.h"

class Canvas;
class DesignWindow;
class DrawingArea;

// A form's window as the form holds it. Closing it (destroying this) hides the toolkit's
// window at once; the toolkit deletes it once none of its handlers is running. A drawing
// operation goes straight to the drawing area's canvas, and what it changed is marked for
// the next copy to the window.
class WindowHandle final : public PlatformWindow {
public:
    explicit WindowHandle(DesignWindow& window);
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;
    ~WindowHandle() override;

    void Show() override;
    int Width() const override;
    int Height() const override;
    void Line(PointF from, PointF to, Pen pen) override;
    void Dot(PointF at, Pen pen) override;
    void Box(PointF corner1, PointF corner2, Pen pen) override;
    void Circle(PointF centre, float radius, Pen pen) override;
    void Erase() override;
    void Repaint() override;

private:
    DesignWindow& window_;
    DrawingArea& area_;
    Canvas& canvas_;
};
