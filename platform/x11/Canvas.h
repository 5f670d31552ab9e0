#pragma once

#include <map>
#include <optional>
#include <vector>

#include "common/window/Platform.h"
#include "platform/rules/PendingDamage.h"
#include "platform/rules/PixelRect.h"
#include "platform/x11/XTypes.h"

// What a canvas draws for: the display and screen, the depth of the windows it is copied to,
// and how a colour becomes a pixel of their visual (the toolkit's colour map decides that).
struct CanvasTarget {
    _XDisplay* display;
    int screen;
    int depth;
    unsigned long (*pixelOf)(Color color);
};

// A drawing area's picture: an X pixmap that the primitives draw into, clipped to the
// current size of the drawing area, so nothing drawn reappears when the area grows.
// It has its own graphics contexts: the toolkit's shared one keeps its own state.
class Canvas {
public:
    // capacity: the largest area expected (the screen), so a resize does not reallocate.
    Canvas(const CanvasTarget& target, int capacityWidth, int capacityHeight, int width, int height,
           unsigned long background);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size of the drawing area; what it uncovers shows the background.
    void Resize(int width, int height);

    // Each returns the rectangle it may have changed, clipped to the area.
    PixelRect Line(PointF from, PointF to, const Pen& pen);
    PixelRect Dot(PointF at, const Pen& pen);
    PixelRect Box(PointF corner1, PointF corner2, const Pen& pen);
    PixelRect Circle(PointF centre, float radius, const Pen& pen);
    PixelRect Erase();

    // Copies the whole area to (x, y) of the window, within the clip (none: unclipped).
    void CopyAllToWindow(XResourceId window, _XRegion* clip, int x, int y);
    // Copies what changed to the window with the area's top-left corner at (x, y), one
    // rectangle as it is, several clipped to their union.
    void CopyToWindow(XResourceId window, int x, int y, const PendingDamage& changed);

private:
    void Fill(const PixelRect& rect);
    void UsePen(const Pen& pen);
    void UseForeground(unsigned long pixel);
    PixelRect Clipped(int left, int top, int right, int bottom, int penWidth) const;
    void Reallocate(int capacityWidth, int capacityHeight);
    void ClipToArea();
    // A dot's rectangles relative to its top-left corner, made once per diameter.
    const std::vector<PixelRect>& DotShape(int diameter);

    CanvasTarget target_;
    _XDisplay* display_;
    XResourceId pixmap_ = 0;
    _XGC* drawGc_ = nullptr;
    _XGC* copyGc_ = nullptr;
    int capacityWidth_;
    int capacityHeight_;
    int width_;
    int height_;
    unsigned long background_;
    // What the drawing context holds now, to skip redundant requests.
    unsigned long foreground_ = 0;
    bool foregroundKnown_ = false;
    int lineWidth_ = -1;
    bool copyClipped_ = false;
    std::map<int, std::vector<PixelRect>> dotShapes_;
    // The dot drawn last, while nothing else has been drawn since: the same dot again would
    // change no pixel, so it is not sent.
    struct DrawnDot {
        int x;
        int y;
        int diameter;
        unsigned long pixel;
        bool operator==(const DrawnDot&) const = default;
    };
    std::optional<DrawnDot> lastDot_;
};
