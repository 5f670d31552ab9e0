#include "platform/fltk/FltkWindow.h"

#include <FL/Fl.H>

#include "platform/fltk/DesignWindow.h"

FltkWindow::~FltkWindow()
{
    window_.Close();
}

void FltkWindow::Show()
{
    window_.ShowOrRaise();
}

int FltkWindow::Width() const
{
    return window_.drawingArea().w();
}

int FltkWindow::Height() const
{
    return window_.drawingArea().h();
}

// Each operation draws into the retained picture and marks what it changed; the window
// shows it at the next pump or return to the event loop.

void FltkWindow::Line(PointF from, PointF to, Pen pen)
{
    DrawingArea& area = window_.drawingArea();
    area.Show(area.picture().Line(from, to, pen));
}

void FltkWindow::Dot(PointF at, Pen pen)
{
    DrawingArea& area = window_.drawingArea();
    area.Show(area.picture().Dot(at, pen));
}

void FltkWindow::Box(PointF corner1, PointF corner2, Pen pen)
{
    DrawingArea& area = window_.drawingArea();
    area.Show(area.picture().Box(corner1, corner2, pen));
}

void FltkWindow::Circle(PointF centre, float radius, Pen pen)
{
    DrawingArea& area = window_.drawingArea();
    area.Show(area.picture().Circle(centre, radius, pen));
}

void FltkWindow::Erase()
{
    window_.drawingArea().Forget();
}

void FltkWindow::Repaint()
{
    Erase();
    window_.drawingArea().ShowPending();
    Fl::flush();
}
