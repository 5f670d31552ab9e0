// The retained canvas is a small graphics layer of its own on raw Xlib: a pixmap, two
// graphics contexts (one to draw, one to copy), clipping to the drawing area, and a cache of
// what the drawing context holds so that no request repeats. The toolkit's own offscreen
// and drawing calls would do the same through its shared context, setting clip and style
// anew at every turn; measured against them, this halved the X server's work per dot
// (bench/RESULTS.md, change 1). So the primitives here are Xlib's, not the toolkit's.

#include "platform/x11/Canvas.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/rules/DeviceUnits.h"
#include "platform/rules/DotShape.h"
#include "platform/rules/PendingDamage.h"

namespace {

// X measures arcs in 64ths of a degree.
constexpr int fullCircle = 360 * 64;
// A round shape's corner stays inside X's coordinate range even at the largest size.
constexpr int largestRadius = DeviceCoordinateLimit / 2;

struct DevicePoint {
    int x;
    int y;
};

DevicePoint ToDevice(PointF point) { return {RoundToPixel(point.x), RoundToPixel(point.y)}; }

DevicePoint ToRoundCentre(PointF point)
{
    const auto limit = static_cast<float>(largestRadius);
    return ToDevice({std::clamp(point.x, -limit, limit), std::clamp(point.y, -limit, limit)});
}

} // namespace

Canvas::Canvas(const CanvasTarget& target, int capacityWidth, int capacityHeight, int width,
               int height, unsigned long background)
    : target_(target), display_(target.display), capacityWidth_(0), capacityHeight_(0),
      width_(width), height_(height), background_(background)
{
    XGCValues values{};
    values.graphics_exposures = False;
    const Window root = RootWindow(display_, target_.screen);
    const Pixmap probe = XCreatePixmap(display_, root, 1, 1, target_.depth);
    drawGc_ = XCreateGC(display_, probe, GCGraphicsExposures, &values);
    copyGc_ = XCreateGC(display_, probe, GCGraphicsExposures, &values);
    XFreePixmap(display_, probe);
    Reallocate(std::max(capacityWidth, width), std::max(capacityHeight, height));
}

Canvas::~Canvas()
{
    XFreeGC(display_, drawGc_);
    XFreeGC(display_, copyGc_);
    XFreePixmap(display_, pixmap_);
}

void Canvas::Reallocate(int capacityWidth, int capacityHeight)
{
    const Pixmap grown =
        XCreatePixmap(display_, RootWindow(display_, target_.screen),
                      static_cast<unsigned>(std::max(capacityWidth, 1)),
                      static_cast<unsigned>(std::max(capacityHeight, 1)), target_.depth);
    const Pixmap old = pixmap_;
    pixmap_ = grown;
    XSetClipMask(display_, drawGc_, None);
    Fill({0, 0, capacityWidth, capacityHeight});
    if (old != 0) {
        XCopyArea(display_, old, pixmap_, drawGc_, 0, 0, static_cast<unsigned>(width_),
                  static_cast<unsigned>(height_), 0, 0);
        XFreePixmap(display_, old);
    }
    capacityWidth_ = capacityWidth;
    capacityHeight_ = capacityHeight;
    ClipToArea();
}

void Canvas::ClipToArea()
{
    XRectangle area{0, 0, static_cast<unsigned short>(width_),
                    static_cast<unsigned short>(height_)};
    XSetClipRectangles(display_, drawGc_, 0, 0, &area, 1, YXBanded);
}

void Canvas::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width > capacityWidth_ || height > capacityHeight_) {
        Reallocate(std::max(width, capacityWidth_), std::max(height, capacityHeight_));
    }
    const int oldWidth = width_;
    const int oldHeight = height_;
    width_ = width;
    height_ = height;
    ClipToArea();
    // What the area uncovers shows the background, whatever was drawn there before it last
    // shrank.
    Fill({oldWidth, 0, width_ - oldWidth, height_});
    Fill({0, oldHeight, width_, height_ - oldHeight});
}

void Canvas::Fill(const PixelRect& rect)
{
    if (rect.IsEmpty()) {
        return;
    }
    lastDot_.reset();
    UseForeground(background_);
    XFillRectangle(display_, pixmap_, drawGc_, rect.x, rect.y, static_cast<unsigned>(rect.width),
                   static_cast<unsigned>(rect.height));
}

void Canvas::UseForeground(unsigned long pixel)
{
    if (!foregroundKnown_ || foreground_ != pixel) {
        XSetForeground(display_, drawGc_, pixel);
        foreground_ = pixel;
        foregroundKnown_ = true;
    }
}

void Canvas::UsePen(const Pen& pen)
{
    UseForeground(target_.pixelOf(pen.color));
    // Width 0 is X's one-pixel line: exact and much faster than a wide line of width 1.
    const int lineWidth = pen.width <= 1 ? 0 : pen.width;
    if (lineWidth != lineWidth_) {
        XSetLineAttributes(display_, drawGc_, static_cast<unsigned>(lineWidth), LineSolid, CapRound,
                           JoinRound);
        lineWidth_ = lineWidth;
    }
}

PixelRect Canvas::Clipped(int left, int top, int right, int bottom, int penWidth) const
{
    // Round caps and joins reach half the pen beyond the geometric line; one more pixel
    // covers X's rounding of wide shapes.
    const int reach = std::max(penWidth, 1) / 2 + 1;
    const PixelRect touched{left - reach, top - reach, right - left + 1 + 2 * reach,
                            bottom - top + 1 + 2 * reach};
    return touched.Intersection({0, 0, width_, height_});
}

PixelRect Canvas::Line(PointF from, PointF to, const Pen& pen)
{
    const DevicePoint a = ToDevice(from);
    const DevicePoint b = ToDevice(to);
    if (a.x == b.x && a.y == b.y) {
        return Dot(from, pen); // a line of no length leaves its round caps: a dot
    }
    UsePen(pen);
    lastDot_.reset();
    XDrawLine(display_, pixmap_, drawGc_, a.x, a.y, b.x, b.y);
    return Clipped(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                   pen.width);
}

PixelRect Canvas::Dot(PointF at, const Pen& pen)
{
    const DevicePoint centre = ToRoundCentre(at);
    const unsigned long pixel = target_.pixelOf(pen.color);
    const int diameter = std::min(pen.width, largestRadius);
    // A brush plots the same dot several times over at one pixel.
    const DrawnDot dot{centre.x, centre.y, std::max(diameter, 1), pixel};
    const bool repeated = lastDot_ == dot;
    lastDot_ = dot;
    if (repeated) {
        return Clipped(centre.x, centre.y, centre.x, centre.y, dot.diameter);
    }
    UseForeground(pixel);
    if (diameter <= 1) {
        XDrawPoint(display_, pixmap_, drawGc_, centre.x, centre.y);
        return Clipped(centre.x, centre.y, centre.x, centre.y, 1);
    }
    // X's own discs (arcs, round caps) come out lopsided at even widths: the dot is drawn
    // from its rows instead.
    const std::vector<PixelRect>& shape = DotShape(diameter);
    const int left = centre.x - diameter / 2;
    const int top = centre.y - diameter / 2;
    static std::vector<XRectangle> rectangles;
    rectangles.clear();
    for (const PixelRect& part : shape) {
        rectangles.push_back(XRectangle{
            static_cast<short>(left + part.x), static_cast<short>(top + part.y),
            static_cast<unsigned short>(part.width), static_cast<unsigned short>(part.height)});
    }
    XFillRectangles(display_, pixmap_, drawGc_, rectangles.data(),
                    static_cast<int>(rectangles.size()));
    return Clipped(centre.x, centre.y, centre.x, centre.y, diameter);
}

const std::vector<PixelRect>& Canvas::DotShape(int diameter)
{
    auto found = dotShapes_.find(diameter);
    if (found != dotShapes_.end()) {
        return found->second;
    }
    // Rows of equal width merge into one rectangle, relative to the dot's corner.
    std::vector<PixelRect> shape;
    const std::vector<int> rows = DotRowWidths(diameter);
    for (int row = 0; row < diameter; ++row) {
        const int width = rows[static_cast<std::size_t>(row)];
        if (!shape.empty() && shape.back().width == width) {
            ++shape.back().height;
            continue;
        }
        shape.push_back({(diameter - width) / 2, row, width, 1});
    }
    return dotShapes_.emplace(diameter, std::move(shape)).first->second;
}

PixelRect Canvas::Box(PointF corner1, PointF corner2, const Pen& pen)
{
    const DevicePoint a = ToDevice(corner1);
    const DevicePoint b = ToDevice(corner2);
    if (a.x == b.x && a.y == b.y) {
        return Dot(corner1, pen);
    }
    UsePen(pen);
    lastDot_.reset();
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    // An outline through both corners, joined round, like four lines between them.
    XDrawRectangle(display_, pixmap_, drawGc_, left, top,
                   static_cast<unsigned>(std::abs(a.x - b.x)),
                   static_cast<unsigned>(std::abs(a.y - b.y)));
    return Clipped(left, top, std::max(a.x, b.x), std::max(a.y, b.y), pen.width);
}

PixelRect Canvas::Circle(PointF centre, float radius, const Pen& pen)
{
    const DevicePoint c = ToRoundCentre(centre);
    const int r = std::min(std::abs(RoundToPixel(radius)), largestRadius);
    if (r == 0) {
        return Dot(centre, pen);
    }
    UsePen(pen);
    lastDot_.reset();
    // The outline passes through the pixels r away from the centre pixel.
    XDrawArc(display_, pixmap_, drawGc_, c.x - r, c.y - r, static_cast<unsigned>(2 * r),
             static_cast<unsigned>(2 * r), 0, fullCircle);
    return Clipped(c.x - r, c.y - r, c.x + r, c.y + r, pen.width);
}

PixelRect Canvas::Erase()
{
    const PixelRect area{0, 0, width_, height_};
    Fill(area);
    return area;
}

void Canvas::CopyAllToWindow(XResourceId window, _XRegion* clip, int x, int y)
{
    if (clip != nullptr) {
        XSetRegion(display_, copyGc_, clip);
    } else {
        XSetClipMask(display_, copyGc_, None);
    }
    copyClipped_ = clip != nullptr;
    XCopyArea(display_, pixmap_, window, copyGc_, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_), x, y);
}

void Canvas::CopyToWindow(XResourceId window, int x, int y, const PendingDamage& changed)
{
    const PixelRect copied = changed.Bounds().Intersection({0, 0, width_, height_});
    if (changed.IsEmpty() || copied.IsEmpty()) {
        return;
    }
    if (changed.IsOneRectangle()) {
        // The usual case, a dot or a nested figure: no clip to send or to check.
        if (copyClipped_) {
            XSetClipMask(display_, copyGc_, None);
            copyClipped_ = false;
        }
    } else {
        const Region area = XCreateRegion();
        for (const PixelRect& part : changed.Parts()) {
            XRectangle rect{static_cast<short>(x + part.x), static_cast<short>(y + part.y),
                            static_cast<unsigned short>(part.width),
                            static_cast<unsigned short>(part.height)};
            XUnionRectWithRegion(&rect, area, area);
        }
        XSetRegion(display_, copyGc_, area);
        XDestroyRegion(area);
        copyClipped_ = true;
    }
    XCopyArea(display_, pixmap_, window, copyGc_, copied.x, copied.y,
              static_cast<unsigned>(copied.width), static_cast<unsigned>(copied.height),
              x + copied.x, y + copied.y);
}
