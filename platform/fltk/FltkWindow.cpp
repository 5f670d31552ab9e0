/*
 * Passes a form's calls on to objects held by reference: showing and closing to the window, sizes
 * and drawing to its area.
 */
#include "platform/fltk/FltkWindow.h"

#include "platform/fltk/DesignWindow.h"
#include "platform/fltk/DrawingArea.h"

// Looked up once, so the window must keep this area while the handle lives.
FltkWindow::FltkWindow(DesignWindow& window) : window_(window), area_(window.drawingArea()) {}

FltkWindow::~FltkWindow() { window_.Close(); }

void FltkWindow::Show() { window_.ShowOrRaise(); }

// Excludes the menu bar, which lies above the area.
int FltkWindow::Width() const { return area_.w(); }

int FltkWindow::Height() const { return area_.h(); }

void FltkWindow::Line(PointF from, PointF to, Pen pen) { area_.Line(from, to, pen); }

void FltkWindow::Dot(PointF at, Pen pen) { area_.Dot(at, pen); }

void FltkWindow::Box(PointF corner1, PointF corner2, Pen pen) { area_.Box(corner1, corner2, pen); }

void FltkWindow::Circle(PointF centre, float radius, Pen pen) { area_.Circle(centre, radius, pen); }

void FltkWindow::Erase() { area_.Erase(); }

void FltkWindow::Repaint() { area_.Repaint(); }
