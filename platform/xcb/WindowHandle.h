#pragma once

// The form's hold on one of the layer's windows: its end closes the window, which lives on
// only while one of its handlers still runs. Drawing goes to the window's retained canvas.

#include <memory>
#include <utility>

#include "common/window/Platform.h"

template <class LayerWindow>
class WindowHandle final : public PlatformWindow {
public:
    explicit WindowHandle(std::shared_ptr<LayerWindow> window) : window_(std::move(window)) {}
    ~WindowHandle() override { window_->Close(); }
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    void Show() override { window_->Show(); }
    int Width() const override { return window_->Canvas().Width(); }
    int Height() const override { return window_->Canvas().Height(); }
    void Line(PointF from, PointF to, Pen pen) override { window_->Canvas().Line(from, to, pen); }
    void Dot(PointF at, Pen pen) override { window_->Canvas().Dot(at, pen); }
    void Box(PointF corner1, PointF corner2, Pen pen) override
    {
        window_->Canvas().Box(corner1, corner2, pen);
    }
    void Circle(PointF centre, float radius, Pen pen) override
    {
        window_->Canvas().Circle(centre, radius, pen);
    }
    void Erase() override { window_->Canvas().Erase(); }
    void Repaint() override { window_->Repaint(); }

private:
    std::shared_ptr<LayerWindow> window_;
};
