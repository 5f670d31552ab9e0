// The yardstick: the same primitives the layer sends, drawn the same way with nothing but
// Xlib on the same server, once straight into the window and once into a pixmap whose
// changed part is copied to the window at every point where the layer pumps (the retained
// form). It is what the server allows, not a product.
//
//   bench_reference tunnel window|pixmap
//   bench_reference dots window|pixmap COUNT
//   bench_reference ticks COUNT              one circle every 100 ms, retained
//   bench_reference startup fullscreen|maximized
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/support/Measure.h"
#include "common/window/Color.h"
#include "common/window/Numbers.h"
#include "platform/rules/DotShape.h"

namespace {

using bench::NowSeconds;
using bench::Report;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where a plain cast would cut both
// towards zero.
int Round(double value) { return static_cast<int>(std::floor(value + 0.5)); }

// Both edges belong to the rectangle, so a single pixel has left equal to right and a width is
// right - left + 1. The defaults describe an empty rectangle, which is how changed_ starts and how
// it is reset.
struct Rect {
    int left = 0;
    int top = 0;
    int right = -1; // inclusive
    int bottom = -1;

    bool IsEmpty() const { return right < left || bottom < top; }
    // Grows this rectangle to the smallest one holding both. The empty cases come first because
    // the empty default has left and top at 0: merging 100..110 into it by min and max would give
    // 0..110 and make the copied area far too large.
    void Add(const Rect& other)
    {
        if (other.IsEmpty()) {
            return;
        }
        if (IsEmpty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
};

enum class Target { Window, Pixmap };

// One full-screen window under the window manager, and the drawing state the layer keeps:
// a foreground and a line width sent only when they change, one-pixel lines at width 0.
class Stage {
public:
    // FullScreen creates the window at the size of the screen; Maximized starts it small and
    // leaves the growing to the window manager.
    enum class Kind { FullScreen, Maximized };

    // Returns only after the first Expose has arrived and the first picture has been drawn, so a
    // caller that starts its clock afterwards does not measure the window's creation.
    Stage(Kind kind, unsigned long background, Target target) : target_(target)
    {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            std::fprintf(stderr, "bench_reference: cannot open display\n");
            std::exit(1);
        }
        const int screen = DefaultScreen(display_);
        visual_ = DefaultVisual(display_, screen);
        width_ = DisplayWidth(display_, screen);
        height_ = DisplayHeight(display_, screen);
        background_ = background;

        XSetWindowAttributes attributes{};
        // WaitForExpose depends on ExposureMask: without it no Expose would be delivered and the
        // constructor would block for good.
        attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                                ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                FocusChangeMask;
        // With no background the server paints nothing of its own when the window appears, so the
        // first picture does not follow a flash of another colour. It also means XClearWindow
        // would have no effect here, and Clear fills a rectangle instead.
        attributes.background_pixmap = None;
        const bool full = kind == Kind::FullScreen;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, full ? width_ : 312,
                                full ? height_ : 213, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
        XStoreName(display_, window_, "reference");
        XClassHint hint{const_cast<char*>("reference"), const_cast<char*>("reference")};
        XSetClassHint(display_, window_, &hint);
        // The wanted state is written as a property before XMapWindow, because a window manager
        // reads the initial _NET_WM_STATE when the window is mapped. Maximizing takes two atoms,
        // one for each direction.
        const char* states[2] = {"_NET_WM_STATE_FULLSCREEN", nullptr};
        int stateCount = 1;
        if (!full) {
            states[0] = "_NET_WM_STATE_MAXIMIZED_VERT";
            states[1] = "_NET_WM_STATE_MAXIMIZED_HORZ";
            stateCount = 2;
        }
        Atom atoms[2] = {};
        XInternAtoms(display_, const_cast<char**>(states), stateCount, False, atoms);
        // Format 32 data is handed to Xlib as an array of longs, also where a long has 64 bits.
        // Atom is an unsigned long, so the array can be passed as it is.
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms), stateCount);

        XGCValues values{};
        // With graphics exposures on, every XCopyArea from the pixmap would send back a NoExpose
        // event, and Pump would have to read one more event for each copy.
        values.graphics_exposures = False;
        gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
        copyGc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
        if (target_ == Target::Pixmap) {
            pixmap_ = XCreatePixmap(display_, window_, static_cast<unsigned>(width_),
                                    static_cast<unsigned>(height_),
                                    static_cast<unsigned>(DefaultDepth(display_, screen)));
            // A new pixmap has undefined contents, so it is filled before anything is copied from
            // it. This call bypasses Foreground and leaves foregroundKnown_ false, so the first
            // Foreground call still sends its colour.
            XSetForeground(display_, gc_, background_);
            XFillRectangle(display_, pixmap_, gc_, 0, 0, static_cast<unsigned>(width_),
                           static_cast<unsigned>(height_));
        }
        XMapWindow(display_, window_);
        WaitForExpose();
    }

    Display* display() const { return display_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Moves each component up to the lowest set bit of its mask. A red mask of 0xFF0000 has 16
    // zero bits below it, so red 0x12 becomes 0x120000. The test for a zero mask keeps the loop
    // from running forever on a visual without colour masks.
    unsigned long PixelOf(Color color) const
    {
        const auto place = [](unsigned long mask, unsigned value) {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0) {
                mask >>= 1;
                ++shift;
            }
            return (static_cast<unsigned long>(value) << shift);
        };
        return place(visual_->red_mask, color.red) | place(visual_->green_mask, color.green) |
               place(visual_->blue_mask, color.blue);
    }

    // Every colour change of gc_ after construction must come through here, or the remembered
    // pixel no longer matches the server's and a needed change is skipped.
    void Foreground(unsigned long pixel)
    {
        if (!foregroundKnown_ || pixel != foreground_) {
            XSetForeground(display_, gc_, pixel);
            foreground_ = pixel;
            foregroundKnown_ = true;
        }
    }

    // lineWidth_ starts at -1, which no request can equal, so the first call always sends and sets
    // the round caps and joins along with the width. Widths 1 and below all become 0, so going
    // from 1 to 0 sends nothing.
    void LineWidth(int width)
    {
        const int lineWidth = width <= 1 ? 0 : width;
        if (lineWidth != lineWidth_) {
            XSetLineAttributes(display_, gc_, static_cast<unsigned>(lineWidth), LineSolid, CapRound,
                               JoinRound);
            lineWidth_ = lineWidth;
        }
    }

    // Draws in the current foreground, centred on x and y, with all rows in one request. The
    // corner lies diameter / 2 before the centre: a dot of 5 at x = 100 starts at 98.
    void Dot(int x, int y, int diameter)
    {
        if (diameter <= 1) {
            XDrawPoint(display_, Drawable(), gc_, x, y);
            Touch({x, y, x, y}, 1);
            return;
        }
        const std::vector<XRectangle>& shape = DotShape(diameter);
        std::vector<XRectangle>& rows = dotRows_;
        // The cached shape is copied before it is moved, so it stays relative to its corner for
        // the next dot. dotRows_ keeps its memory between calls, which spares an allocation for
        // each dot.
        rows.assign(shape.begin(), shape.end());
        for (XRectangle& row : rows) {
            row.x = static_cast<short>(row.x + x - diameter / 2);
            row.y = static_cast<short>(row.y + y - diameter / 2);
        }
        XFillRectangles(display_, Drawable(), gc_, rows.data(), static_cast<int>(rows.size()));
        Touch({x, y, x, y}, diameter);
    }

    void Line(double x1, double y1, double x2, double y2, int width)
    {
        const int ax = Round(x1), ay = Round(y1), bx = Round(x2), by = Round(y2);
        // The test is made after rounding, so a short line such as 10.2 to 10.4 also ends up here
        // and is drawn as a dot as wide as the pen.
        if (ax == bx && ay == by) {
            Dot(ax, ay, width);
            return;
        }
        LineWidth(width);
        XDrawLine(display_, Drawable(), gc_, ax, ay, bx, by);
        Touch({std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)}, width);
    }

    void Box(double x1, double y1, double x2, double y2, int width)
    {
        const int ax = Round(x1), ay = Round(y1), bx = Round(x2), by = Round(y2);
        if (ax == bx && ay == by) {
            Dot(ax, ay, width);
            return;
        }
        LineWidth(width);
        const int left = std::min(ax, bx), top = std::min(ay, by);
        // X draws an outline one pixel wider and higher than the size given, so the plain
        // difference is right: corners at 10 and 20 give a width of 10 and sides on columns 10 and
        // 20.
        XDrawRectangle(display_, Drawable(), gc_, left, top,
                       static_cast<unsigned>(std::abs(ax - bx)),
                       static_cast<unsigned>(std::abs(ay - by)));
        Touch({left, top, std::max(ax, bx), std::max(ay, by)}, width);
    }

    void Circle(double cx, double cy, double radius)
    {
        // A negative radius counts as its absolute value, and one that rounds to 0, such as 0.4,
        // becomes a single point.
        const int x = Round(cx), y = Round(cy), r = std::abs(Round(radius));
        if (r == 0) {
            Dot(x, y, 1);
            return;
        }
        LineWidth(1);
        // The arc is given by its bounding box, 2 * r wide from x - r, so radius 3 reaches from x
        // - 3 to x + 3. Angles are in 64ths of a degree, which makes 360 * 64 a full turn.
        XDrawArc(display_, Drawable(), gc_, x - r, y - r, static_cast<unsigned>(2 * r),
                 static_cast<unsigned>(2 * r), 0, 360 * 64);
        Touch({x - r, y - r, x + r, y + r}, 1);
    }

    // Leaves the foreground set to the background colour, so a caller must choose its own colour
    // again before drawing.
    void Clear()
    {
        Foreground(background_);
        XFillRectangle(display_, Drawable(), gc_, 0, 0, static_cast<unsigned>(width_),
                       static_cast<unsigned>(height_));
        Touch({0, 0, width_ - 1, height_ - 1}, 0);
    }

    // Where the layer pumps: the changed part goes to the window, pending events are read.
    void Pump()
    {
        // The copy has to be queued before the loop below: XPending flushes the output buffer when
        // it finds no event waiting, so by the time the loop ends the drawing and the copy have
        // been sent. The events themselves are dropped.
        ShowChanged();
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    void ShowChanged()
    {
        if (target_ == Target::Pixmap && !changed_.IsEmpty()) {
            // The edges are inclusive, hence the + 1. A dot of 5 at x = 100 marks 97 to 103, and 7
            // columns are copied to the same place in the window.
            XCopyArea(display_, pixmap_, window_, copyGc_, changed_.left, changed_.top,
                      static_cast<unsigned>(changed_.right - changed_.left + 1),
                      static_cast<unsigned>(changed_.bottom - changed_.top + 1), changed_.left,
                      changed_.top);
        }
        // Also needed when drawing straight into the window, since Touch collects the changed area
        // for both targets.
        changed_ = {};
    }

    void Sync() { XSync(display_, False); }

private:
    // A dot's rows relative to its corner, equal rows merged, made once per diameter.
    const std::vector<XRectangle>& DotShape(int diameter)
    {
        // The lookup adds an empty entry for a new diameter, and empty means not yet built. The
        // reference stays valid when other diameters are added later, because a std::map does not
        // move its elements.
        std::vector<XRectangle>& shape = dotShapes_[diameter];
        if (!shape.empty()) {
            return shape;
        }
        for (const PixelRect& row : DotRows(diameter)) {
            shape.push_back({static_cast<short>(row.x), static_cast<short>(row.y),
                             static_cast<unsigned short>(row.width),
                             static_cast<unsigned short>(row.height)});
        }
        return shape;
    }

    ::Drawable Drawable() const { return target_ == Target::Pixmap ? pixmap_ : window_; }

    // Round ends reach half the pen past the line, and one more pixel for the server's
    // rounding, as the layer reckons.
    void Touch(Rect rect, int penWidth)
    {
        // A pen of 8 reaches 8 / 2 + 1 = 5 pixels, so a line from 10 to 20 marks 5 to 25. Pen
        // widths 0 and 1 both reach 1 pixel.
        const int reach = std::max(penWidth, 1) / 2 + 1;
        // Clipped to the screen so that the copy stays inside the pixmap. A shape wholly outside
        // comes out empty and Add ignores it: a point at x = -10 with pen 1 gives left 0 and right
        // -9.
        Rect touched{std::max(rect.left - reach, 0), std::max(rect.top - reach, 0),
                     std::min(rect.right + reach, width_ - 1),
                     std::min(rect.bottom + reach, height_ - 1)};
        changed_.Add(touched);
    }

    void WaitForExpose()
    {
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            // Expose events come in groups, and count tells how many are still to follow; 0 marks
            // the last one. Other events that arrive before it are dropped.
            if (event.type == Expose && event.xexpose.count == 0) {
                break;
            }
        }
        // The first picture: the background, or the retained picture.
        if (target_ == Target::Pixmap) {
            XCopyArea(display_, pixmap_, window_, copyGc_, 0, 0, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_), 0, 0);
        } else {
            Clear();
        }
        // The whole window has just been painted, so the area that Clear marked must not be
        // carried into the first Pump.
        changed_ = {};
        // Waits until the server has handled the first picture, so that its cost does not fall
        // into the time measured next.
        Sync();
    }

    Display* display_ = nullptr;
    Visual* visual_ = nullptr;
    Window window_ = 0;
    Pixmap pixmap_ = 0;
    GC gc_ = nullptr;
    // Used for copies alone, so the colour and line settings sent to gc_ never touch it.
    GC copyGc_ = nullptr;
    Target target_;
    // The size of the screen, taken once at the start. Drawing, clipping and the pixmap go by it,
    // not by the size the window manager gives the window.
    int width_ = 0;
    int height_ = 0;
    unsigned long background_ = 0;
    unsigned long foreground_ = 0;
    // Needed because 0 is a valid pixel: without it a first request for 0 would match the initial
    // foreground_ and never be sent.
    bool foregroundKnown_ = false;
    int lineWidth_ = -1;
    Rect changed_;
    std::map<int, std::vector<XRectangle>> dotShapes_;
    std::vector<XRectangle> dotRows_;
};

// 1,001 frames of 26 boxes 8 pixels wide, a pump, and 26 diamonds of four lines each with
// the pen the smaller side gives, colours shifting one palette entry a frame.
void Tunnel(Target target)
{
    Stage screen(Stage::Kind::FullScreen, 0xFFFFFF, target);
    // Two neighbouring frames differ by one entry: k = 50 has 50 % 15 = 5, so it takes entry 5 in
    // frame 0, entry 6 in frame 1 and entry 0 in frame 10.
    const auto colorOf = [&](int k, int f) { return screen.PixelOf(Palette[((k % 15) + f) % 15]); };
    const double start = NowSeconds();
    for (int f = 0; f <= 1000; ++f) {
        const float cx = static_cast<float>(screen.Width()) / 2;
        const float cy = static_cast<float>(screen.Height()) / 2;
        // From the outside in: k = 50 gives d = 0 and s = 2, a box around the whole screen, and k
        // = 0 gives d = s = 1, where both corners meet in the centre and Box draws a dot of 8.
        for (int k = 50; k >= 0; k -= 2) {
            const double r = k / 50.0, d = 1 - r, s = 1 + r;
            screen.Foreground(colorOf(k, f));
            screen.Box(static_cast<float>(d * cx), static_cast<float>(d * cy),
                       static_cast<float>(s * cx), static_cast<float>(s * cy), 8);
        }
        // Shows the boxes together with the diamonds of the frame before, which were drawn after
        // that frame's pump.
        screen.Pump();
        // cx and cy are half the width and height, so this picks the smaller side. On 1920 by 1080
        // that is 1080, and 1080 / 25 = 43.2 is rounded for the pen.
        const double side = cy > cx ? screen.Width() : screen.Height();
        const int width = std::max<int>(RoundToInteger(side / 25), 1);
        for (int k = 0; k <= 50; k += 2) {
            const double r = k / 50.0, d = 1 - r, s = 1 + r;
            const auto left = static_cast<float>(d * cx), top = static_cast<float>(d * cy);
            const auto right = static_cast<float>(s * cx), bottom = static_cast<float>(s * cy);
            screen.Line(left, cy, cx, top, width);
            screen.Line(cx, top, right, cy, width);
            screen.Line(right, cy, cx, bottom, width);
            screen.Line(cx, bottom, left, cy, width);
            // The colour is set after the four lines, so a diamond has the colour of the step
            // before it: k = 4 is drawn in that of k = 2, and k = 0 in the colour left by the last
            // box.
            screen.Foreground(colorOf(k, f));
        }
    }
    // The diamonds of the last frame have no later pump in the loop, so without this one the
    // pixmap form would never show them.
    screen.Pump();
    // Requests are only queued when the drawing calls return. The round trip makes the time
    // include the server's work on them.
    screen.Sync();
    Report("seconds", NowSeconds() - start);
}

// 5-pixel dots at the points' random places and colours, one pump each.
void Dots(Target target, long count)
{
    Stage screen(Stage::Kind::FullScreen, 0x000000, target);
    RandomSequence random;
    const double start = NowSeconds();
    screen.Clear();
    for (long dot = 0; dot < count; ++dot) {
        // Each dot takes three numbers in a fixed order: x, y, colour. Changing the order or
        // adding a draw would give every later dot another place and colour.
        const float x = random.Next() * static_cast<float>(screen.Width());
        const float y = random.Next() * static_cast<float>(screen.Height());
        const int index = RoundToInteger(static_cast<double>(random.Next()) * 15);
        screen.Foreground(screen.PixelOf(Palette[static_cast<std::size_t>(index)]));
        screen.Dot(Round(x), Round(y), 5);
        screen.Pump();
    }
    screen.Sync();
    const double seconds = NowSeconds() - start;
    Report("seconds", seconds);
    Report("dots_per_second", static_cast<double>(count) / seconds);
}

// One circle of random place, size and colour every 100 ms, shown and synced, on a clock
// that does not drift.
void Ticks(int count)
{
    Stage screen(Stage::Kind::FullScreen, 0x000000, Target::Pixmap);
    RandomSequence random;
    // The due time is absolute and moves on by exactly 100 ms a tick, so a late wake-up or slow
    // drawing does not push back the ticks after it.
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (int tick = 0; tick < count; ++tick) {
        due.tv_nsec += 100'000'000;
        // Keeps the nanoseconds below one second, as clock_nanosleep requires: 950,000,000 +
        // 100,000,000 becomes 50,000,000 and one more second. One subtraction is enough, since a
        // step is shorter than a second.
        if (due.tv_nsec >= 1'000'000'000) {
            due.tv_nsec -= 1'000'000'000;
            ++due.tv_sec;
        }
        // A signal can end the sleep early with a nonzero result. As the time is absolute, the
        // same call can simply be repeated.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {}
        const double at = NowSeconds();
        const float cx = static_cast<float>(screen.Width()) / 2;
        const float cy = static_cast<float>(screen.Height()) / 2;
        const float x = static_cast<float>(random.Next() * cx) * 2;
        const float y = static_cast<float>(random.Next() * cy) * 2;
        const float radius = random.Next() * 120.0f;
        const Color color =
            MakeColor(RoundToInteger(random.Next() * 255.0), RoundToInteger(random.Next() * 255.0),
                      RoundToInteger(random.Next() * 255.0));
        screen.Foreground(screen.PixelOf(color));
        screen.Circle(x, y, radius);
        // Taken before Pump, so tick_handler covers choosing and queueing the circle, while
        // tick_shown also holds the copy to the window and the server's answer to Sync.
        const double drawn = NowSeconds();
        screen.Pump();
        screen.Sync();
        const double shown = NowSeconds();
        // All three values are reported after the last clock reading, so the reporting itself is
        // not part of the tick's times.
        Report("tick_at", at);
        Report("tick_handler", drawn - at);
        Report("tick_shown", shown - at);
    }
}

// A window like the programs' first one, showing its (retained) picture at the first
// expose; then it waits to be killed.
void Startup(Stage::Kind kind)
{
    Stage screen(kind, 0x000000, Target::Pixmap);
    for (;;) {
        XEvent event;
        XNextEvent(screen.display(), &event);
        if (event.type == Expose) {
            // Repaints the whole window whatever part was exposed: Clear marks the full screen as
            // changed, and ShowChanged then copies all of it.
            screen.Clear();
            screen.ShowChanged();
            // Sends the copy at once; XNextEvent would not flush while other events are still in
            // the queue.
            XFlush(screen.display());
        }
    }
}

// Any name other than "window" selects the pixmap, so a misspelt target runs the retained form and
// does not print the usage.
Target TargetOf(const char* name)
{
    return std::strcmp(name, "window") == 0 ? Target::Window : Target::Pixmap;
}

// The 2 becomes the exit status and differs from the 1 with which Stage exits when the display
// cannot be opened.
int Usage()
{
    std::fprintf(stderr, "usage: bench_reference tunnel window|pixmap\n"
                         "       bench_reference dots window|pixmap COUNT\n"
                         "       bench_reference ticks COUNT\n"
                         "       bench_reference startup fullscreen|maximized\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Without arguments the name is empty, matches no mode and leads to the usage text. The number
    // of arguments must also fit the mode exactly.
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "tunnel" && argc == 3) {
        Tunnel(TargetOf(argv[2]));
    } else if (what == "dots" && argc == 4) {
        // atol gives 0 for text that is not a number, which is raised to 1 here, so at least one
        // dot is drawn.
        Dots(TargetOf(argv[2]), std::max(1L, std::atol(argv[3])));
    } else if (what == "ticks" && argc == 3) {
        Ticks(std::max(2, std::atoi(argv[2])));
    } else if (what == "startup" && argc == 3) {
        Startup(std::strcmp(argv[2], "maximized") == 0 ? Stage::Kind::Maximized
                                                       : Stage::Kind::FullScreen);
    } else {
        return Usage();
    }
    return 0;
}
