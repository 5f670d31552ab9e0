#include "platform/xcb/Canvas.h"

#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/rules/BandedRects.h"
#include "platform/rules/DevicePoints.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/rules/DotShape.h"

namespace {

xcb_rectangle_t ToX(const PixelRect& rect, int dx = 0, int dy = 0)
{
    return {static_cast<std::int16_t>(rect.x + dx), static_cast<std::int16_t>(rect.y + dy),
            static_cast<std::uint16_t>(rect.width), static_cast<std::uint16_t>(rect.height)};
}

} // namespace

void PictureRefusal::Say(int width, int height)
{
    if (said_) {
        return;
    }
    said_ = true;
    std::fprintf(out_,
                 "%s: the X server refused a %dx%d picture; drawing straight to the window, "
                 "so what is covered is lost\n",
                 program_.c_str(), width, height);
    std::fflush(out_);
}

RetainedCanvas::RetainedCanvas(CanvasScreen screen, int width, int height,
                               std::uint32_t background)
    : screen_(std::move(screen)), connection_(screen_.connection), width_(std::max(width, 0)),
      height_(std::max(height, 0)), background_(background)
{
    // The contexts are made on a drawable of the windows' depth; the probe goes at once.
    const xcb_pixmap_t probe = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, screen_.depth, probe, screen_.root, 1, 1);
    drawGc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures[] = {0};
    xcb_create_gc(connection_, drawGc_, probe, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    copyGc_ = xcb_generate_id(connection_);
    const std::uint32_t copyValues[] = {background_, 0};
    xcb_create_gc(connection_, copyGc_, probe, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  copyValues);
    xcb_free_pixmap(connection_, probe);
}

RetainedCanvas::~RetainedCanvas()
{
    xcb_free_gc(connection_, drawGc_);
    xcb_free_gc(connection_, copyGc_);
    if (Asking()) {
        DropAsked();
    } else if (pixmap_ != 0) {
        xcb_free_pixmap(connection_, pixmap_);
    }
}

bool RetainedCanvas::Asking() const
{
    return state_ == State::Asked || state_ == State::AskedOverDrawing;
}

bool RetainedCanvas::Retained() const
{
    return state_ == State::Granted || state_ == State::Blank || state_ == State::Kept;
}

// Checked: a refusal is kept for the canvas to read rather than reaching the event queue.
xcb_void_cookie_t RetainedCanvas::AskPixmap(xcb_pixmap_t pixmap, PictureSize size)
{
    return xcb_create_pixmap_checked(connection_, screen_.depth, pixmap, screen_.root,
                                     static_cast<std::uint16_t>(size.width),
                                     static_cast<std::uint16_t>(size.height));
}

xcb_pixmap_t RetainedCanvas::CreatePixmap(PictureSize size)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_generic_error_t* refusal = xcb_request_check(connection_, AskPixmap(pixmap, size));
    std::free(refusal);
    return refusal == nullptr ? pixmap : 0;
}

void RetainedCanvas::DropAsked()
{
    // Freeing a refused pixmap is refused too: neither answer is wanted.
    xcb_discard_reply(connection_, asked_.sequence);
    xcb_discard_reply(connection_, xcb_free_pixmap_checked(connection_, pixmap_).sequence);
    pixmap_ = 0;
}

void RetainedCanvas::AskAhead()
{
    if (state_ != State::Unasked) {
        return;
    }
    capacity_ = PictureFor({}, {width_, height_});
    pixmap_ = xcb_generate_id(connection_);
    asked_ = AskPixmap(pixmap_, capacity_);
    state_ = paintedWidth_ > 0 && paintedHeight_ > 0 ? State::AskedOverDrawing : State::Asked;
}

void RetainedCanvas::TakeAnsweredPicture()
{
    if (!Asking()) {
        return;
    }
    // Known once the server has answered it or anything sent after it.
    void* reply = nullptr;
    xcb_generic_error_t* refusal = nullptr;
    if (xcb_poll_for_reply(connection_, asked_.sequence, &reply, &refusal) == 0) {
        return;
    }
    std::free(reply);
    std::free(refusal);
    TakeAsked(refusal == nullptr);
}

void RetainedCanvas::TakeAsked(bool granted)
{
    lastDot_.reset();
    if (!granted) {
        pixmap_ = 0;
        Refuse(capacity_);
        return;
    }
    if (state_ == State::AskedOverDrawing) {
        // The picture takes over what was drawn on the window.
        const xcb_pixmap_t picture = std::exchange(pixmap_, 0);
        Adopt(picture, capacity_, std::min(paintedWidth_, width_),
              std::min(paintedHeight_, height_));
        return;
    }
    // Filled once the window's first expose was painted with the background straight (the
    // server's first picture then waits for one request over the area, not two), or when
    // first drawn into.
    state_ = State::Granted;
}

void RetainedCanvas::Refuse(PictureSize size)
{
    state_ = State::Refused;
    capacity_ = {};
    clippedFor_.reset();
    if (screen_.refusal != nullptr) {
        screen_.refusal->Say(size.width, size.height);
    }
}

bool RetainedCanvas::Reallocate(int keptWidth, int keptHeight)
{
    lastDot_.reset(); // the surface drawn on may change
    const PictureSize shown{width_, height_};
    const bool held = state_ == State::Kept;
    PictureSize wanted = PictureFor(held ? capacity_ : PictureSize{}, shown);
    xcb_pixmap_t grown = CreatePixmap(wanted);
    if (grown == 0 && !(PictureFor({}, shown) == wanted)) {
        // The step beyond the area may be what did not fit.
        wanted = PictureFor({}, shown);
        grown = CreatePixmap(wanted);
    }
    if (grown == 0) {
        if (pixmap_ != 0) {
            xcb_free_pixmap(connection_, pixmap_);
            pixmap_ = 0;
        }
        paintedWidth_ = 0;
        paintedHeight_ = 0;
        Refuse(wanted);
        return false;
    }
    Adopt(grown, wanted, keptWidth, keptHeight);
    return true;
}

void RetainedCanvas::Adopt(xcb_pixmap_t grown, PictureSize size, int keptWidth, int keptHeight)
{
    // What the area showed stays where it is: from the old picture, or, without one, from the
    // window, where it is not covered (covered, it shows the background).
    const xcb_pixmap_t old = std::exchange(pixmap_, grown);
    capacity_ = size;
    state_ = State::Kept;
    FillPicture();
    if (keptWidth > 0 && keptHeight > 0) {
        if (old != 0) {
            xcb_copy_area(connection_, old, pixmap_, drawGc_, 0, 0, 0, 0,
                          static_cast<std::uint16_t>(keptWidth),
                          static_cast<std::uint16_t>(keptHeight));
        } else if (window_ != 0) {
            xcb_copy_area(connection_, window_, pixmap_, drawGc_,
                          static_cast<std::int16_t>(windowX_), static_cast<std::int16_t>(windowY_),
                          0, 0, static_cast<std::uint16_t>(keptWidth),
                          static_cast<std::uint16_t>(keptHeight));
        }
    }
    if (old != 0) {
        xcb_free_pixmap(connection_, old);
    }
    paintedWidth_ = 0;
    paintedHeight_ = 0;
}

void RetainedCanvas::FillPicture()
{
    const std::uint32_t none[] = {XCB_NONE};
    xcb_change_gc(connection_, drawGc_, XCB_GC_CLIP_MASK, none);
    clippedFor_.reset();
    Fill({pixmap_, 0, 0}, {0, 0, capacity_.width, capacity_.height});
}

void RetainedCanvas::Provide()
{
    if (Asking()) {
        xcb_generic_error_t* refusal = xcb_request_check(connection_, asked_);
        std::free(refusal);
        TakeAsked(refusal == nullptr);
    }
    if (state_ == State::Unasked) {
        Reallocate(std::min(paintedWidth_, width_), std::min(paintedHeight_, height_));
    }
}

RetainedCanvas::Surface RetainedCanvas::Target()
{
    Provide();
    if (state_ == State::Granted) {
        FillPicture();
    }
    if (state_ == State::Granted || state_ == State::Blank) {
        state_ = State::Kept;
    }
    const Surface surface = state_ == State::Kept ? Surface{pixmap_, 0, 0}
                                                  : Surface{window_, windowX_, windowY_};
    if (surface.drawable != 0 &&
        !(clippedFor_ && clippedFor_->drawable == surface.drawable &&
          clippedFor_->x == surface.x && clippedFor_->y == surface.y)) {
        ClipToArea(surface);
    }
    return surface;
}

void RetainedCanvas::ClipToArea(const Surface& surface)
{
    const xcb_rectangle_t area = ToX({0, 0, width_, height_});
    xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_YX_BANDED, drawGc_,
                            static_cast<std::int16_t>(surface.x),
                            static_cast<std::int16_t>(surface.y), 1, &area);
    clippedFor_ = surface;
}

void RetainedCanvas::ShowIn(xcb_window_t window, int x, int y)
{
    window_ = window;
    windowX_ = x;
    windowY_ = y;
}

void RetainedCanvas::Resize(int width, int height)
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
    clippedFor_.reset();
    paintedWidth_ = std::min(paintedWidth_, width_);
    paintedHeight_ = std::min(paintedHeight_, height_);
    switch (state_) {
    case State::Unasked:
    case State::Refused:
        // Asked for again at the new size, ahead or when next drawn into. What the window
        // uncovers waits for its expose.
        state_ = State::Unasked;
        return;
    case State::Asked:
    case State::AskedOverDrawing:
        DropAsked();
        state_ = State::Unasked;
        AskAhead();
        return;
    case State::Granted:
    case State::Blank:
        // Nothing drawn into it yet, as when a window is maximized before its first draw: one
        // too small is asked anew as the first was, without waiting.
        if (!Holds(capacity_, {width_, height_})) {
            xcb_free_pixmap(connection_, pixmap_);
            pixmap_ = 0;
            state_ = State::Unasked;
            AskAhead();
        }
        return;
    case State::Kept: break;
    }
    if (!Holds(capacity_, {width_, height_}) &&
        !Reallocate(std::min(oldWidth, width_), std::min(oldHeight, height_))) {
        return;
    }
    // What the area uncovers shows the background, whatever was drawn there before it last
    // shrank.
    const Surface picture = Target();
    Fill(picture, {oldWidth, 0, width_ - oldWidth, height_});
    Fill(picture, {0, oldHeight, width_, height_ - oldHeight});
}

void RetainedCanvas::Fill(const Surface& surface, const PixelRect& rect)
{
    if (rect.IsEmpty() || surface.drawable == 0) {
        return;
    }
    lastDot_.reset();
    UseForeground(background_);
    const xcb_rectangle_t box = ToX(rect, surface.x, surface.y);
    xcb_poly_fill_rectangle(connection_, surface.drawable, drawGc_, 1, &box);
}

void RetainedCanvas::UseForeground(std::uint32_t pixel)
{
    if (foreground_ != pixel) {
        xcb_change_gc(connection_, drawGc_, XCB_GC_FOREGROUND, &pixel);
        foreground_ = pixel;
    }
}

void RetainedCanvas::UsePen(const Pen& pen)
{
    UseForeground(screen_.pixelOf(pen.color));
    // Width 0 is X's one-pixel line: exact and much faster than a wide line of width 1.
    const int lineWidth = pen.width <= 1 ? 0 : pen.width;
    if (lineWidth != lineWidth_) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(lineWidth),
                                        XCB_LINE_STYLE_SOLID, XCB_CAP_STYLE_ROUND,
                                        XCB_JOIN_STYLE_ROUND};
        xcb_change_gc(connection_, drawGc_,
                      XCB_GC_LINE_WIDTH | XCB_GC_LINE_STYLE | XCB_GC_CAP_STYLE |
                          XCB_GC_JOIN_STYLE,
                      values);
        lineWidth_ = lineWidth;
    }
}

void RetainedCanvas::Mark(int left, int top, int right, int bottom, int penWidth)
{
    // Round caps and joins reach half the pen beyond the geometric line; one more pixel
    // covers X's rounding of wide shapes.
    const int reach = std::max(penWidth, 1) / 2 + 1;
    const PixelRect touched{left - reach, top - reach, right - left + 1 + 2 * reach,
                            bottom - top + 1 + 2 * reach};
    damage_.Add(touched.Intersection({0, 0, width_, height_}));
}

void RetainedCanvas::Line(PointF from, PointF to, const Pen& pen)
{
    const DevicePoint a = ToDevice(from);
    const DevicePoint b = ToDevice(to);
    if (a.x == b.x && a.y == b.y) {
        Dot(from, pen); // a line of no length leaves its round caps: a dot
        return;
    }
    lastDot_.reset();
    const Surface surface = Target();
    if (surface.drawable != 0) {
        UsePen(pen);
        const xcb_segment_t segment{static_cast<std::int16_t>(surface.x + a.x),
                                    static_cast<std::int16_t>(surface.y + a.y),
                                    static_cast<std::int16_t>(surface.x + b.x),
                                    static_cast<std::int16_t>(surface.y + b.y)};
        xcb_poly_segment(connection_, surface.drawable, drawGc_, 1, &segment);
    }
    Mark(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
         pen.width);
}

void RetainedCanvas::Dot(PointF at, const Pen& pen)
{
    const DevicePoint centre = ToRoundCentre(at);
    const std::uint32_t pixel = screen_.pixelOf(pen.color);
    const int diameter = std::min(pen.width, largestRadius);
    // A brush plots the same dot several times over at one pixel.
    const DrawnDot dot{centre.x, centre.y, std::max(diameter, 1), pixel};
    const Surface surface = Target();
    const bool repeated = surface.drawable != 0 && lastDot_ == dot;
    lastDot_ = surface.drawable != 0 ? std::optional(dot) : std::nullopt;
    Mark(centre.x, centre.y, centre.x, centre.y, dot.diameter);
    if (repeated || surface.drawable == 0) {
        return;
    }
    UseForeground(pixel);
    if (diameter <= 1) {
        const xcb_point_t point{static_cast<std::int16_t>(surface.x + centre.x),
                                static_cast<std::int16_t>(surface.y + centre.y)};
        xcb_poly_point(connection_, XCB_COORD_MODE_ORIGIN, surface.drawable, drawGc_, 1, &point);
        return;
    }
    // X's own discs (arcs, round caps) come out lopsided at even widths: the dot is drawn
    // from its rows instead.
    const std::vector<xcb_rectangle_t>& shape = DotShape(diameter);
    const int left = surface.x + centre.x - diameter / 2;
    const int top = surface.y + centre.y - diameter / 2;
    placed_.clear();
    for (const xcb_rectangle_t& part : shape) {
        placed_.push_back({static_cast<std::int16_t>(left + part.x),
                           static_cast<std::int16_t>(top + part.y), part.width, part.height});
    }
    xcb_poly_fill_rectangle(connection_, surface.drawable, drawGc_,
                            static_cast<std::uint32_t>(placed_.size()), placed_.data());
}

const std::vector<xcb_rectangle_t>& RetainedCanvas::DotShape(int diameter)
{
    auto found = dotShapes_.find(diameter);
    if (found != dotShapes_.end()) {
        return found->second;
    }
    std::vector<xcb_rectangle_t> shape;
    for (const PixelRect& row : DotRows(diameter)) {
        shape.push_back(ToX(row));
    }
    return dotShapes_.emplace(diameter, std::move(shape)).first->second;
}

void RetainedCanvas::Box(PointF corner1, PointF corner2, const Pen& pen)
{
    const DevicePoint a = ToDevice(corner1);
    const DevicePoint b = ToDevice(corner2);
    if (a.x == b.x && a.y == b.y) {
        Dot(corner1, pen);
        return;
    }
    lastDot_.reset();
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const Surface surface = Target();
    if (surface.drawable != 0) {
        UsePen(pen);
        // An outline through both corners, joined round, like four lines between them.
        const xcb_rectangle_t outline{static_cast<std::int16_t>(surface.x + left),
                                      static_cast<std::int16_t>(surface.y + top),
                                      static_cast<std::uint16_t>(std::abs(a.x - b.x)),
                                      static_cast<std::uint16_t>(std::abs(a.y - b.y))};
        xcb_poly_rectangle(connection_, surface.drawable, drawGc_, 1, &outline);
    }
    Mark(left, top, std::max(a.x, b.x), std::max(a.y, b.y), pen.width);
}

void RetainedCanvas::Circle(PointF centre, float radius, const Pen& pen)
{
    const DevicePoint c = ToRoundCentre(centre);
    const int r = std::min(std::abs(RoundToPixel(radius)), largestRadius);
    if (r == 0) {
        Dot(centre, pen);
        return;
    }
    lastDot_.reset();
    const Surface surface = Target();
    if (surface.drawable != 0) {
        UsePen(pen);
        // The outline passes through the pixels r away from the centre pixel.
        const xcb_arc_t arc{static_cast<std::int16_t>(surface.x + c.x - r),
                            static_cast<std::int16_t>(surface.y + c.y - r),
                            static_cast<std::uint16_t>(2 * r), static_cast<std::uint16_t>(2 * r),
                            0, static_cast<std::int16_t>(fullCircle)};
        xcb_poly_arc(connection_, surface.drawable, drawGc_, 1, &arc);
    }
    Mark(c.x - r, c.y - r, c.x + r, c.y + r, pen.width);
}

void RetainedCanvas::Erase()
{
    Fill(Target(), {0, 0, width_, height_});
    damage_.Add({0, 0, width_, height_});
}

void RetainedCanvas::UnclipCopies()
{
    if (copyClipped_) {
        const std::uint32_t none[] = {XCB_NONE};
        xcb_change_gc(connection_, copyGc_, XCB_GC_CLIP_MASK, none);
        copyClipped_ = false;
    }
}

void RetainedCanvas::Exposed(const PixelRect& exposed)
{
    // A picture whose answer is not in holds only the background: the window is painted as
    // without one, and the answer waits until something is drawn.
    TakeAnsweredPicture();
    if (state_ == State::Unasked) {
        Provide();
    }
    const PixelRect part = exposed.Intersection({0, 0, width_, height_});
    if (part.IsEmpty() || window_ == 0) {
        return;
    }
    UnclipCopies();
    const xcb_rectangle_t inWindow = ToX(part, windowX_, windowY_);
    switch (state_) {
    case State::Kept:
        xcb_copy_area(connection_, pixmap_, window_, copyGc_, static_cast<std::int16_t>(part.x),
                      static_cast<std::int16_t>(part.y), inWindow.x, inWindow.y, inWindow.width,
                      inWindow.height);
        return;
    case State::Asked:
    case State::AskedOverDrawing:
        // Shown as drawn, should the picture be refused: the background, as the picture is.
        // Exposed whole, the window holds no drawing for a granted picture to take over.
        paintedWidth_ = width_;
        paintedHeight_ = height_;
        if (part == PixelRect{0, 0, width_, height_}) {
            state_ = State::Asked;
        }
        [[fallthrough]];
    case State::Granted:
    case State::Blank:
        xcb_poly_fill_rectangle(connection_, window_, copyGc_, 1, &inWindow);
        if (state_ == State::Granted) {
            // After the window's, so that the server shows the window first.
            FillPicture();
            state_ = State::Blank;
        }
        return;
    case State::Unasked:
    case State::Refused:
        // Nothing kept: what is repainted shows the background, and the area is then as the
        // program drew it since. A dot drawn again after this is drawn anew.
        lastDot_.reset();
        xcb_poly_fill_rectangle(connection_, window_, copyGc_, 1, &inWindow);
        paintedWidth_ = width_;
        paintedHeight_ = height_;
        return;
    }
}

long RetainedCanvas::Flush()
{
    TakeAnsweredPicture();
    if (damage_.IsEmpty()) {
        return 0;
    }
    const PixelRect copied = damage_.Bounds().Intersection({0, 0, width_, height_});
    const long pixels =
        window_ == 0 || copied.IsEmpty() ? 0 : static_cast<long>(copied.width) * copied.height;
    if (pixels > 0 && state_ == State::Kept) {
        if (damage_.IsOneRectangle()) {
            // The usual case, a dot or a nested figure: no clip to send or to check.
            UnclipCopies();
        } else {
            std::vector<xcb_rectangle_t> clip;
            for (const PixelRect& part : BandedRects(damage_.Parts())) {
                clip.push_back(ToX(part));
            }
            xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_YX_BANDED, copyGc_,
                                    static_cast<std::int16_t>(windowX_),
                                    static_cast<std::int16_t>(windowY_),
                                    static_cast<std::uint32_t>(clip.size()), clip.data());
            copyClipped_ = true;
        }
        xcb_copy_area(connection_, pixmap_, window_, copyGc_, static_cast<std::int16_t>(copied.x),
                      static_cast<std::int16_t>(copied.y),
                      static_cast<std::int16_t>(windowX_ + copied.x),
                      static_cast<std::int16_t>(windowY_ + copied.y),
                      static_cast<std::uint16_t>(copied.width),
                      static_cast<std::uint16_t>(copied.height));
    }
    damage_.Clear();
    return pixels;
}

CanvasFlush::CanvasFlush(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root)
{
}

CanvasFlush::~CanvasFlush()
{
    if (marker_) {
        xcb_discard_reply(connection_, *marker_);
    }
}

void CanvasFlush::Flush()
{
    // A frame of the largest picture is the one to pace: a dialog's small picture beside it
    // would otherwise let two of its frames go between markers.
    long copied = 0;
    long largest = 0;
    for (RetainedCanvas* canvas : canvases_) {
        copied += canvas->Flush();
        largest = std::max(largest, canvas->PicturePixels());
    }
    // The copies go first: the server has them to do while the answer comes back.
    if (pacing_.MarkerDue(copied, largest)) {
        if (marker_) {
            // Waiting flushes what was drawn since; events read meanwhile stay in xcb's queue
            // for the loop.
            std::free(xcb_get_geometry_reply(connection_, xcb_get_geometry_cookie_t{*marker_},
                                             nullptr));
        }
        // Not GetInputFocus, a sync's usual request: a marker stays told apart on the wire.
        marker_ = xcb_get_geometry(connection_, root_).sequence;
    }
    xcb_flush(connection_);
}
