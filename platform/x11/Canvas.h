#pragma once

#include <map>
#include <optional>
#include <vector>

#include "common/window/Platform.h"
#include "platform/rules/PendingDamage.h"
#include "platform/rules/PictureCapacity.h"
#include "platform/rules/PixelRect.h"
#include "platform/x11/XTypes.h"

// What a canvas draws for: the display and screen, the depth of the windows it is copied to,
// how a colour becomes a pixel of their visual (the toolkit's colour map decides that), and
// who is told when the server refuses a picture of the given size.
struct CanvasTarget {
    _XDisplay* display;
    int screen;
    int depth;
    unsigned long (*pixelOf)(Color color);
    void (*pictureRefused)(int width, int height);
};

// A drawing area's picture: an X pixmap that the primitives draw into, clipped to the
// current size of the drawing area, so nothing drawn reappears when the area grows.
// It has its own graphics contexts: the toolkit's shared one keeps its own state.
//
// The pixmap is made when it is first needed, at the area's size then, and grows with the
// area. When the server refuses it (short of memory), drawing goes straight to the window,
// and what is covered is lost, until a later size of the area fits again.
//
// Whether the server refused a pixmap must be known before anything is drawn into it: every
// request on a refused one would fail, one error each. Learning it at once costs a round
// trip, so the first picture is asked for ahead (AskAhead), as the window is shown, and its
// answer read once it is in (the server has answered a later request), at a turn of the
// event loop, or at the latest when something is first drawn. Until then the picture is the
// background, and an expose paints the window with it. One that holds nothing else yet is
// asked anew the same way when the area outgrows it: a window maximized before it is drawn.
class Canvas {
public:
    Canvas(const CanvasTarget& target, int width, int height, unsigned long background);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size of the drawing area; what it uncovers shows the background.
    void Resize(int width, int height);
    // The window the area is shown in (0: none) and the area's top-left corner there: where
    // drawing goes while there is no picture.
    void ShowIn(XResourceId window, int x, int y);
    // Asks for the first picture at the area's size, without waiting for the answer; nothing
    // once a picture was asked for.
    void AskAhead();
    // Takes the picture asked ahead once its answer is in, which costs no wait: at every turn
    // of the event loop, so that it is ready before it is first drawn into.
    void TakeAnsweredPicture();
    // Whether the picture is kept (false while the server refuses it, or before it is needed
    // and its answer read).
    bool Retained() const { return pixmap_ != 0; }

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
    // Where the primitives draw: the picture, or the window at the area's place in it (no
    // drawable: nowhere, the window not being shown).
    struct Surface {
        XResourceId drawable;
        int x;
        int y;
    };
    // Makes the picture when it is due: reads the answer for the one asked ahead, or asks
    // and waits.
    void Provide();
    Surface Target();
    void Fill(const Surface& surface, const PixelRect& rect);
    void UsePen(const Pen& pen);
    void UseForeground(unsigned long pixel);
    PixelRect Clipped(int left, int top, int right, int bottom, int penWidth) const;
    // A pixmap asked for, whose answer is not read yet.
    struct AskedPicture {
        XResourceId pixmap;
        unsigned int request;
        PictureSize size;
    };
    AskedPicture Ask(PictureSize size);
    // Reads the answer, waiting for it unless it is in already.
    bool Granted(const AskedPicture& asked);
    // The answer if it is in; nothing, without waiting, if not.
    std::optional<bool> GrantedIfAnswered(const AskedPicture& asked);
    // Lets go of a picture whose answer is not read, granted or not.
    void Drop(const AskedPicture& asked);
    // A picture of that size, waited for; 0 when refused.
    XResourceId CreatePixmap(PictureSize size);
    // A picture that holds the area, with the kept part of the old one (or, where there was
    // none, of the window); false when refused.
    bool Reallocate(int keptWidth, int keptHeight);
    // The picture asked ahead, once its answer is read.
    void TakeAskedPicture(bool granted);
    // Makes `grown` the picture: the background, and the kept part of what the area showed.
    void Adopt(XResourceId grown, PictureSize size, int keptWidth, int keptHeight,
               bool fill = true);
    void FillPicture(PictureSize size);
    void ClipToArea(const Surface& surface);
    // A dot's rectangles relative to its top-left corner, made once per diameter.
    const std::vector<PixelRect>& DotShape(int diameter);

    CanvasTarget target_;
    _XDisplay* display_;
    XResourceId pixmap_ = 0;
    XResourceId window_ = 0;
    int windowX_ = 0;
    int windowY_ = 0;
    // The first picture, asked ahead; nothing has been drawn since.
    std::optional<AskedPicture> asked_;
    // Whether the picture holds only the background, as it was when asked ahead.
    bool blank_ = false;
    // The picture taken has not been filled with the background yet: right after the window's
    // first paint, or at the first drawing.
    bool unfilled_ = false;
    // Whether the first picture was asked for, ahead or when needed.
    bool firstAsked_ = false;
    // Whether the picture was asked for at the area's current size: it is not asked again
    // until the size changes.
    bool tried_ = false;
    // Without a picture: how much of the area the window shows as drawn (the rest waits to be
    // repainted after a resize).
    int paintedWidth_ = 0;
    int paintedHeight_ = 0;
    _XGC* drawGc_ = nullptr;
    _XGC* copyGc_ = nullptr;
    int capacityWidth_ = 0;
    int capacityHeight_ = 0;
    int width_;
    int height_;
    unsigned long background_;
    // What the drawing context holds now, to skip redundant requests.
    unsigned long foreground_ = 0;
    bool foregroundKnown_ = false;
    int lineWidth_ = -1;
    // Where the drawing context's clip was set for: the surface's corner and the area's size.
    bool clipKnown_ = false;
    int clipX_ = 0;
    int clipY_ = 0;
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
