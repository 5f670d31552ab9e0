#pragma once

// Canvas: a drawing area's retained picture on an xcb connection. It owns the picture (a
// pixmap the primitives draw into in exact pixels: lines and outlines centred on the
// geometric line with round caps and joins, dots as filled round dots the pen's width across,
// boxes as outlines, circles), what of it changed since the last flush, and copying that to
// the window, once a flush. The picture grows in steps with the area (PictureCapacity) and
// keeps what it shows where it is; what a larger area uncovers shows the background.
//
// It waits for one reply only where nothing else can go on without it. The first picture is
// asked for ahead, as a checked request, when the window is shown (AskAhead); its answer is
// read once it is in, which the server's answer to anything sent later (the window's first
// expose) makes known, at the flush of a turn of the loop (TakeAnsweredPicture). The first
// expose, before that or with the picture still blank, is painted with the background
// straight. Only a drawing before the answer is in waits for it; so does a picture asked as
// it is first drawn into (none asked ahead), and one grown for a larger area, whose old part
// must be copied into it.
//
// A picture the server refuses (BadAlloc: short of memory, a window too large) is said once
// by the PictureRefusal given, and drawing goes straight to the window, losing what is
// covered, until a later size of the area is granted a picture again.
//
//     RetainedCanvas canvas({connection, screen->root, screen->root_depth, pixelOf, &refusal},
//                           width, height, backgroundPixel);
//     canvas.ShowIn(window, 0, menuBarHeight);
//     canvas.AskAhead();                      // with the window's map
//     ...   canvas.Exposed(rect);             // each expose of the area
//     canvas.Dot({10, 10}, pen);              // marks its damage
//     flush.Flush();                          // a CanvasFlush: every canvas's damage, paced

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/window/Platform.h"
#include "platform/rules/FlushPacing.h"
#include "platform/rules/PendingDamage.h"
#include "platform/rules/PictureCapacity.h"
#include "platform/rules/PixelRect.h"

// The one line a program says when the server first refuses it a picture: a server short of
// memory refuses each asked after that too.
class PictureRefusal {
public:
    explicit PictureRefusal(std::string program, std::FILE* out = stderr)
        : program_(std::move(program)), out_(out)
    {
    }
    void Say(int width, int height);

private:
    std::string program_;
    std::FILE* out_;
    bool said_ = false;
};

// What a canvas draws for: the connection, the root of the screen its windows are on and
// their depth, how a colour becomes a pixel of their visual, and who says a refused picture.
struct CanvasScreen {
    xcb_connection_t* connection;
    xcb_window_t root;
    std::uint8_t depth;
    std::function<std::uint32_t(Color)> pixelOf;
    PictureRefusal* refusal;
};

class RetainedCanvas {
public:
    RetainedCanvas(CanvasScreen screen, int width, int height, std::uint32_t background);
    RetainedCanvas(const RetainedCanvas&) = delete;
    RetainedCanvas& operator=(const RetainedCanvas&) = delete;
    ~RetainedCanvas();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size of the drawing area; what it uncovers shows the background.
    void Resize(int width, int height);
    // The window the area is shown in (0: none) and the area's top-left corner there.
    void ShowIn(xcb_window_t window, int x, int y);
    // Asks for the picture at the area's size without waiting for the answer, when none is
    // held or asked for.
    void AskAhead();
    // Takes the picture asked ahead once its answer is in, at no wait.
    void TakeAnsweredPicture();
    // Whether the picture is kept: false while the server refuses it, or before its answer.
    bool Retained() const;

    void Line(PointF from, PointF to, const Pen& pen);
    void Dot(PointF at, const Pen& pen);
    void Box(PointF corner1, PointF corner2, const Pen& pen);
    void Circle(PointF centre, float radius, const Pen& pen);
    void Erase();

    // The window lost this part of the area (an expose, in the area's pixels): it is painted
    // again from the picture.
    void Exposed(const PixelRect& exposed);
    // Copies what changed since the last flush to the window: one rectangle as it is, several
    // clipped to their union. Returns the pixels copied.
    long Flush();
    long PicturePixels() const { return static_cast<long>(width_) * height_; }

private:
    // Where the picture is. Drawing into a picture needs its answer read; until then, and
    // without one, the area's pixels are the window's.
    enum class State {
        Unasked,  // none held or asked at this size: asked, and waited for, when drawn into
        Asked,    // asked ahead, its answer not read; the area shows the background
        AskedOverDrawing, // the same, while the window shows what was drawn without one
        Granted,  // its answer read, its pixels not yet the background
        Blank,    // the background, nothing drawn into it
        Kept,     // the area's picture
        Refused,  // refused at this size: drawing goes to the window
    };
    struct Surface {
        xcb_drawable_t drawable; // 0: nowhere, the window not being shown
        int x;
        int y;
    };

    bool Asking() const;
    xcb_void_cookie_t AskPixmap(xcb_pixmap_t pixmap, PictureSize size);
    // A pixmap of that size, waited for; 0 when refused.
    xcb_pixmap_t CreatePixmap(PictureSize size);
    // Lets go of the picture asked for, whose answer is not read, granted or not.
    void DropAsked();
    void TakeAsked(bool granted);
    void Refuse(PictureSize size);
    // Makes sure drawing has its surface: the picture's answer read, or a picture made.
    void Provide();
    // A picture that holds the area, with the kept part of the old one (or, without one, of
    // the window); false when refused.
    bool Reallocate(int keptWidth, int keptHeight);
    void Adopt(xcb_pixmap_t grown, PictureSize size, int keptWidth, int keptHeight);
    void FillPicture();
    Surface Target();
    void ClipToArea(const Surface& surface);
    void Fill(const Surface& surface, const PixelRect& rect);
    void UseForeground(std::uint32_t pixel);
    void UsePen(const Pen& pen);
    void UnclipCopies();
    void Mark(int left, int top, int right, int bottom, int penWidth);
    const std::vector<xcb_rectangle_t>& DotShape(int diameter);

    CanvasScreen screen_;
    xcb_connection_t* connection_;
    State state_ = State::Unasked;
    xcb_pixmap_t pixmap_ = 0;          // from Asked on to Kept
    xcb_void_cookie_t asked_{};        // Asked, AskedOverDrawing
    PictureSize capacity_;             // the picture's size, from Asked on
    // Without a picture: how much of the area the window shows as drawn (the rest waits for
    // an expose after a resize), which a picture made later takes over.
    int paintedWidth_ = 0;
    int paintedHeight_ = 0;
    xcb_window_t window_ = 0;
    int windowX_ = 0;
    int windowY_ = 0;
    int width_;
    int height_;
    std::uint32_t background_;
    PendingDamage damage_;

    xcb_gcontext_t drawGc_ = 0;
    xcb_gcontext_t copyGc_ = 0; // its foreground the background, to paint what has no picture
    // What the drawing context holds now, so that no request repeats.
    std::optional<std::uint32_t> foreground_;
    int lineWidth_ = -1;
    std::optional<Surface> clippedFor_;
    bool copyClipped_ = false;
    std::map<int, std::vector<xcb_rectangle_t>> dotShapes_;
    std::vector<xcb_rectangle_t> placed_;
    // The dot drawn last, while nothing else was drawn since: the same again changes nothing.
    struct DrawnDot {
        int x;
        int y;
        int diameter;
        std::uint32_t pixel;
        bool operator==(const DrawnDot&) const = default;
    };
    std::optional<DrawnDot> lastDot_;
};

// The flush of a connection's canvases at each turn of the loop: each copies its damage, and
// once a picture's worth of pixels (the largest canvas's) went since the last marker, the
// flush waits for the server to answer that marker and sends the next (FlushPacing), so a
// program never runs more than about a frame ahead of the server.
class CanvasFlush {
public:
    CanvasFlush(xcb_connection_t* connection, xcb_window_t root);
    CanvasFlush(const CanvasFlush&) = delete;
    CanvasFlush& operator=(const CanvasFlush&) = delete;
    ~CanvasFlush();

    void Add(RetainedCanvas& canvas) { canvases_.push_back(&canvas); }
    void Remove(RetainedCanvas& canvas) { std::erase(canvases_, &canvas); }
    void Flush();

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::vector<RetainedCanvas*> canvases_;
    FlushPacing pacing_;
    std::optional<unsigned int> marker_; // its sequence, answer not read
};
