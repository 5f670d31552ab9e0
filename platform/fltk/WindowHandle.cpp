/*
 * Passes a form's calls on to its window and drawing area; each drawing method runs the canvas
 * operation first and gives its result to MarkChanged.
 */
#include "platform/fltk/WindowHandle.h"

#include "platform/fltk/DesignWindow.h"
#include "platform/fltk/DrawingArea.h"
#include "platform/x11/Canvas.h"

// None of the three is owned, so they must outlive this object. area_ is declared before canvas_,
// and so is bound when canvas_ is taken from it.
WindowHandle::WindowHandle(DesignWindow& window)
    : window_(window), area_(window.drawingArea()), canvas_(area_.canvas())
{
}

WindowHandle::~WindowHandle() { window_.Close(); }

void WindowHandle::Show() { window_.ShowOrRaise(); }

int WindowHandle::Width() const { return area_.w(); }

int WindowHandle::Height() const { return area_.h(); }

void WindowHandle::Line(PointF from, PointF to, Pen pen)
{
    area_.MarkChanged(canvas_.Line(from, to, pen));
}

void WindowHandle::Dot(PointF at, Pen pen) { area_.MarkChanged(canvas_.Dot(at, pen)); }

void WindowHandle::Box(PointF corner1, PointF corner2, Pen pen)
{
    area_.MarkChanged(canvas_.Box(corner1, corner2, pen));
}

void WindowHandle::Circle(PointF centre, float radius, Pen pen)
{
    area_.MarkChanged(canvas_.Circle(centre, radius, pen));
}

void WindowHandle::Erase() { area_.MarkChanged(canvas_.Erase()); }

void WindowHandle::Repaint() { area_.Repaint(); }
