// The retained canvas is a small graphics layer of its own on raw Xlib: a pixmap, two
// graphics contexts (one to draw, one to copy), clipping to the drawing area, and a cache of
// what the drawing context holds so that no request repeats. The toolkit's own offscreen
// and drawing calls would do the same through its shared context, setting clip and style
// anew at every turn; measured against them, this halved the X server's work per dot
// (bench/RESULTS.md, change 1). So the primitives here are Xlib's, not the toolkit's.

#include "platform/x11/Canvas.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/rules/DevicePoints.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/rules/DotShape.h"
#include "platform/rules/PendingDamage.h"

Canvas::Canvas(const CanvasTarget& target, int width, int height, unsigned long background)
    : target_(target), display_(target.display), width_(std::max(width, 0)),
      height_(std::max(height, 0)), background_(background)
{
    XGCValues values{};
    values.graphics_exposures = False;
    const Window root = RootWindow(display_, target_.screen);
    const Pixmap probe = XCreatePixmap(display_, root, 1, 1, target_.depth);
    drawGc_ = XCreateGC(display_, probe, GCGraphicsExposures, &values);
    // The copy context fills with the background what it cannot copy, when there is no
    // picture.
    values.foreground = background_;
    copyGc_ = XCreateGC(display_, probe, GCGraphicsExposures | GCForeground, &values);
    XFreePixmap(display_, probe);
}

Canvas::~Canvas()
{
    XFreeGC(display_, drawGc_);
    XFreeGC(display_, copyGc_);
    if (asked_) {
        Drop(*asked_);
    }
    if (pixmap_ != 0) {
        XFreePixmap(display_, pixmap_);
    }
}

// The pixmap is asked for on the display's own connection underneath, as a checked request:
// its refusal is kept for the canvas to read, at no wait once the server has answered a later
// request; through Xlib it would reach the program's error handler.
Canvas::AskedPicture Canvas::Ask(PictureSize size)
{
    xcb_connection_t* connection = XGetXCBConnection(display_);
    const auto pixmap = xcb_generate_id(connection);
    const xcb_void_cookie_t cookie = xcb_create_pixmap_checked(
        connection, static_cast<uint8_t>(target_.depth), pixmap,
        static_cast<xcb_drawable_t>(RootWindow(display_, target_.screen)),
        static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height));
    return {pixmap, cookie.sequence, size};
}

bool Canvas::Granted(const AskedPicture& asked)
{
    xcb_generic_error_t* refusal =
        xcb_request_check(XGetXCBConnection(display_), xcb_void_cookie_t{asked.request});
    std::free(refusal);
    return refusal == nullptr;
}

std::optional<bool> Canvas::GrantedIfAnswered(const AskedPicture& asked)
{
    // Known once the server has answered it or anything sent after it.
    void* reply = nullptr;
    xcb_generic_error_t* refusal = nullptr;
    if (xcb_poll_for_reply(XGetXCBConnection(display_), asked.request, &reply, &refusal) == 0) {
        return std::nullopt;
    }
    std::free(reply);
    std::free(refusal);
    return refusal == nullptr;
}

void Canvas::Drop(const AskedPicture& asked)
{
    // Freeing a pixmap that was refused is refused too: neither answer is wanted.
    xcb_connection_t* connection = XGetXCBConnection(display_);
    xcb_discard_reply(connection, asked.request);
    xcb_discard_reply(connection, xcb_free_pixmap_checked(connection, asked.pixmap).sequence);
}

XResourceId Canvas::CreatePixmap(PictureSize size)
{
    const AskedPicture asked = Ask(size);
    return Granted(asked) ? asked.pixmap : 0;
}

void Canvas::AskAhead()
{
    if (firstAsked_) {
        return;
    }
    firstAsked_ = true;
    asked_ = Ask(PictureFor({}, {width_, height_}));
}

bool Canvas::Reallocate(int keptWidth, int keptHeight)
{
    firstAsked_ = true;
    tried_ = true;
    lastDot_.reset(); // the surface drawn on may change
    const PictureSize shown{width_, height_};
    PictureSize wanted = PictureFor({capacityWidth_, capacityHeight_}, shown);
    XResourceId grown = CreatePixmap(wanted);
    if (grown == 0 && !(PictureFor({}, shown) == wanted)) {
        // The step beyond the area may be what did not fit.
        wanted = PictureFor({}, shown);
        grown = CreatePixmap(wanted);
    }
    if (grown == 0) {
        if (pixmap_ != 0) {
            XFreePixmap(display_, pixmap_);
            pixmap_ = 0;
        }
        capacityWidth_ = 0;
        capacityHeight_ = 0;
        paintedWidth_ = 0;
        paintedHeight_ = 0;
        clipKnown_ = false;
        target_.pictureRefused(wanted.width, wanted.height);
        return false;
    }
    Adopt(grown, wanted, keptWidth, keptHeight);
    blank_ = false; // it may hold what was kept
    return true;
}

void Canvas::TakeAnsweredPicture()
{
    if (!asked_) {
        return;
    }
    if (const std::optional<bool> granted = GrantedIfAnswered(*asked_)) {
        TakeAskedPicture(*granted);
    }
}

void Canvas::TakeAskedPicture(bool granted)
{
    const AskedPicture asked = *std::exchange(asked_, std::nullopt);
    tried_ = true;
    lastDot_.reset();
    if (!granted) {
        // The window goes on showing what it shows: the background, where it was exposed.
        clipKnown_ = false;
        target_.pictureRefused(asked.size.width, asked.size.height);
        return;
    }
    // Nothing was drawn since it was asked for: the window has nothing to keep. The picture is
    // filled right after the window is first painted with the background straight (not copied
    // from the picture: the server's first picture waits for one request over the whole area
    // instead of two), or when something is drawn into it first.
    Adopt(asked.pixmap, asked.size, 0, 0, false);
    blank_ = true;
    unfilled_ = true;
}

void Canvas::Adopt(XResourceId grown, PictureSize size, int keptWidth, int keptHeight, bool fill)
{
    // What the area showed stays where it is: from the old picture, or, where there was none,
    // from the window.
    const Pixmap old = pixmap_;
    pixmap_ = grown;
    if (fill) {
        FillPicture(size);
    }
    if (old != 0) {
        XCopyArea(display_, old, pixmap_, drawGc_, 0, 0, static_cast<unsigned>(keptWidth),
                  static_cast<unsigned>(keptHeight), 0, 0);
        XFreePixmap(display_, old);
    } else if (window_ != 0 && keptWidth > 0 && keptHeight > 0) {
        // Where the window is covered, nothing is copied: it shows the background.
        XCopyArea(display_, window_, pixmap_, drawGc_, windowX_, windowY_,
                  static_cast<unsigned>(keptWidth), static_cast<unsigned>(keptHeight), 0, 0);
    }
    capacityWidth_ = size.width;
    capacityHeight_ = size.height;
}

void Canvas::Provide()
{
    if (asked_) {
        TakeAskedPicture(Granted(*asked_));
    } else if (pixmap_ == 0 && !tried_) {
        Reallocate(std::min(paintedWidth_, width_), std::min(paintedHeight_, height_));
    }
}

void Canvas::FillPicture(PictureSize size)
{
    XSetClipMask(display_, drawGc_, None);
    clipKnown_ = false;
    Fill({pixmap_, 0, 0}, {0, 0, size.width, size.height});
}

Canvas::Surface Canvas::Target()
{
    Provide();
    blank_ = false;
    if (unfilled_) {
        unfilled_ = false;
        FillPicture({capacityWidth_, capacityHeight_});
    }
    const Surface surface =
        pixmap_ != 0 ? Surface{pixmap_, 0, 0} : Surface{window_, windowX_, windowY_};
    if (surface.drawable != 0 && (!clipKnown_ || clipX_ != surface.x || clipY_ != surface.y)) {
        ClipToArea(surface);
    }
    return surface;
}

void Canvas::ClipToArea(const Surface& surface)
{
    XRectangle area{0, 0, static_cast<unsigned short>(width_),
                    static_cast<unsigned short>(height_)};
    XSetClipRectangles(display_, drawGc_, surface.x, surface.y, &area, 1, YXBanded);
    clipKnown_ = true;
    clipX_ = surface.x;
    clipY_ = surface.y;
}

void Canvas::ShowIn(XResourceId window, int x, int y)
{
    window_ = window;
    windowX_ = x;
    windowY_ = y;
}

void Canvas::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
        return;
    }
    const int oldWidth = width_;
    const int oldHeight = height_;
    width_ = width;
    height_ = height;
    clipKnown_ = false;
    if (pixmap_ == 0) {
        // Asked for again at the new size when next needed, or at once when it was asked
        // ahead. What the window uncovers it repaints itself (CopyAllToWindow); until then
        // only the rest shows the area.
        tried_ = false;
        paintedWidth_ = std::min(paintedWidth_, width_);
        paintedHeight_ = std::min(paintedHeight_, height_);
        if (asked_) {
            Drop(*asked_);
            asked_ = Ask(PictureFor({}, {width_, height_}));
        }
        return;
    }
    if (blank_) {
        // Nothing drawn into it yet, as when a window is maximized before its first draw: a
        // picture too small is asked anew as the first one was, without waiting.
        if (!Holds({capacityWidth_, capacityHeight_}, {width_, height_})) {
            XFreePixmap(display_, pixmap_);
            pixmap_ = 0;
            capacityWidth_ = 0;
            capacityHeight_ = 0;
            blank_ = false;
            unfilled_ = false;
            tried_ = false;
            asked_ = Ask(PictureFor({}, {width_, height_}));
        }
        return;
    }
    if (!Holds({capacityWidth_, capacityHeight_}, {width_, height_}) &&
        !Reallocate(std::min(oldWidth, width_), std::min(oldHeight, height_))) {
        return;
    }
    // What the area uncovers shows the background, whatever was drawn there before it last
    // shrank.
    const Surface picture = Target();
    Fill(picture, {oldWidth, 0, width_ - oldWidth, height_});
    Fill(picture, {0, oldHeight, width_, height_ - oldHeight});
}

void Canvas::Fill(const Surface& surface, const PixelRect& rect)
{
    if (rect.IsEmpty() || surface.drawable == 0) {
        return;
    }
    lastDot_.reset();
    UseForeground(background_);
    XFillRectangle(display_, surface.drawable, drawGc_, surface.x + rect.x, surface.y + rect.y,
                   static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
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
    lastDot_.reset();
    const Surface surface = Target();
    if (surface.drawable != 0) {
        UsePen(pen);
        XDrawLine(display_, surface.drawable, drawGc_, surface.x + a.x, surface.y + a.y,
                  surface.x + b.x, surface.y + b.y);
    }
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
    const Surface surface = Target();
    const bool repeated = surface.drawable != 0 && lastDot_ == dot;
    lastDot_ = surface.drawable != 0 ? std::optional(dot) : std::nullopt;
    if (repeated || surface.drawable == 0) {
        return Clipped(centre.x, centre.y, centre.x, centre.y, dot.diameter);
    }
    UseForeground(pixel);
    if (diameter <= 1) {
        XDrawPoint(display_, surface.drawable, drawGc_, surface.x + centre.x, surface.y + centre.y);
        return Clipped(centre.x, centre.y, centre.x, centre.y, 1);
    }
    // X's own discs (arcs, round caps) come out lopsided at even widths: the dot is drawn
    // from its rows instead.
    const std::vector<PixelRect>& shape = DotShape(diameter);
    const int left = surface.x + centre.x - diameter / 2;
    const int top = surface.y + centre.y - diameter / 2;
    static std::vector<XRectangle> rectangles;
    rectangles.clear();
    for (const PixelRect& part : shape) {
        rectangles.push_back(XRectangle{
            static_cast<short>(left + part.x), static_cast<short>(top + part.y),
            static_cast<unsigned short>(part.width), static_cast<unsigned short>(part.height)});
    }
    XFillRectangles(display_, surface.drawable, drawGc_, rectangles.data(),
                    static_cast<int>(rectangles.size()));
    return Clipped(centre.x, centre.y, centre.x, centre.y, diameter);
}

const std::vector<PixelRect>& Canvas::DotShape(int diameter)
{
    auto found = dotShapes_.find(diameter);
    if (found != dotShapes_.end()) {
        return found->second;
    }
    return dotShapes_.emplace(diameter, DotRows(diameter)).first->second;
}

PixelRect Canvas::Box(PointF corner1, PointF corner2, const Pen& pen)
{
    const DevicePoint a = ToDevice(corner1);
    const DevicePoint b = ToDevice(corner2);
    if (a.x == b.x && a.y == b.y) {
        return Dot(corner1, pen);
    }
    lastDot_.reset();
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const Surface surface = Target();
    if (surface.drawable != 0) {
        UsePen(pen);
        // An outline through both corners, joined round, like four lines between them.
        XDrawRectangle(display_, surface.drawable, drawGc_, surface.x + left, surface.y + top,
                       static_cast<unsigned>(std::abs(a.x - b.x)),
                       static_cast<unsigned>(std::abs(a.y - b.y)));
    }
    return Clipped(left, top, std::max(a.x, b.x), std::max(a.y, b.y), pen.width);
}

PixelRect Canvas::Circle(PointF centre, float radius, const Pen& pen)
{
    const DevicePoint c = ToRoundCentre(centre);
    const int r = std::min(std::abs(RoundToPixel(radius)), largestRadius);
    if (r == 0) {
        return Dot(centre, pen);
    }
    lastDot_.reset();
    const Surface surface = Target();
    if (surface.drawable != 0) {
        UsePen(pen);
        // The outline passes through the pixels r away from the centre pixel.
        XDrawArc(display_, surface.drawable, drawGc_, surface.x + c.x - r, surface.y + c.y - r,
                 static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), 0, fullCircle);
    }
    return Clipped(c.x - r, c.y - r, c.x + r, c.y + r, pen.width);
}

PixelRect Canvas::Erase()
{
    const PixelRect area{0, 0, width_, height_};
    Fill(Target(), area);
    return area;
}

void Canvas::CopyAllToWindow(XResourceId window, _XRegion* clip, int x, int y)
{
    // A picture asked ahead whose answer is not in yet holds only the background: the window
    // is painted as without a picture, and the answer waits until something is drawn.
    TakeAnsweredPicture();
    if (!asked_) {
        Provide();
    }
    if (clip != nullptr) {
        XSetRegion(display_, copyGc_, clip);
    } else {
        XSetClipMask(display_, copyGc_, None);
    }
    copyClipped_ = clip != nullptr;
    if (blank_) {
        // Nothing drawn into the picture yet: the window shows the background as it would.
        XFillRectangle(display_, window, copyGc_, x, y, static_cast<unsigned>(width_),
                       static_cast<unsigned>(height_));
        if (unfilled_) {
            // After the window's, so that the server shows the window first.
            unfilled_ = false;
            FillPicture({capacityWidth_, capacityHeight_});
        }
        return;
    }
    if (pixmap_ == 0) {
        // Nothing kept: what is repainted shows the background, and the whole area is then
        // as the program drew it since. A dot drawn again after this is drawn anew.
        lastDot_.reset();
        XFillRectangle(display_, window, copyGc_, x, y, static_cast<unsigned>(width_),
                       static_cast<unsigned>(height_));
        paintedWidth_ = width_;
        paintedHeight_ = height_;
        return;
    }
    XCopyArea(display_, pixmap_, window, copyGc_, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_), x, y);
}

void Canvas::CopyToWindow(XResourceId window, int x, int y, const PendingDamage& changed)
{
    const PixelRect copied = changed.Bounds().Intersection({0, 0, width_, height_});
    if (pixmap_ == 0 || changed.IsEmpty() || copied.IsEmpty()) {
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
