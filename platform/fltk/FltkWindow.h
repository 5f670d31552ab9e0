#pragma once

#include "common/window/Platform.h"

class DesignWindow;
class DrawingArea;

// A form's window as the layer sees it. Closing it (destroying this) hides the toolkit's
// window at once; the toolkit deletes it once none of its handlers is running. The drawing
// operations go to the window's drawing area.
class FltkWindow final : public PlatformWindow {
public:
    explicit FltkWindow(DesignWindow& window);
    FltkWindow(const FltkWindow&) = delete;
    FltkWindow& operator=(const FltkWindow&) = delete;
    ~FltkWindow() override;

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
};
