// Today's canvas on Xlib against the new X layer's on xcb, each with its own flush and pace,
// drawing what the tunnel and the points draw on a window covering the screen: the driver
// reads the server's time for each.
//
//   bench_canvases xlib|xcb tunnel
//   bench_canvases xlib|xcb dots COUNT
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/Measure.h"
#include "common/window/Color.h"
#include "common/window/Numbers.h"
#include "platform/rules/FlushPacing.h"
#include "platform/rules/PendingDamage.h"
#include "platform/x11/Canvas.h"
#include "platform/x11/ServerMarker.h"
#include "platform/xcb/Canvas.h"

namespace {

// Packs colours into pixels, opens a covering window and replays fixed drawing loads through one
// abstract surface with two implementations, one per canvas. main picks the surface, whose
// constructor connects, waits for exposure and attaches its canvas before a load starts its clock.
// The load then calls the drawing primitives, which leave work pending in the canvas or beside it,
// and Pump brings that work to the window. Sync must come last, before the clock is read, so that
// the reported seconds include the server's drawing as well as the client's requests.
std::uint32_t PixelOf(Color color)
{
    return static_cast<std::uint32_t>(color.red) << 16 |
           static_cast<std::uint32_t>(color.green) << 8 | color.blue;
}
// The same packing widened to unsigned long, Xlib's type for pixels: red 0x12, green 0x34, blue
// 0x56 give 0x123456.
unsigned long XlibPixelOf(Color color) { return PixelOf(color); }
void NothingSaid(int, int) {}

// A window over the whole screen, shown and exposed, on its own connection.
xcb_window_t CoveringWindow(xcb_connection_t* connection, const xcb_screen_t& screen)
{
    const xcb_window_t window = xcb_generate_id(connection);
    // The values must follow the order of their mask bits: 1 is for override-redirect, which keeps
    // the window manager from framing or resizing the window, and the exposure mask comes second.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0,
                      screen.width_in_pixels, screen.height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, window);
    // Waiting for an event does not send buffered requests, so without this flush the map could
    // stay in the client and the loop below would wait for ever.
    xcb_flush(connection);
    // Events ahead of the exposure are dropped. A null event means the connection broke, which
    // also ends the loop.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit of the type only marks events sent by another client, so it is masked off
        // before comparing.
        const bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
        std::free(event);
        if (exposed) {
            break;
        }
    }
    return window;
}

// The primitives and the pump, as a display's handlers reach them.
class Surface {
public:
    virtual ~Surface() = default;
    virtual void Line(PointF from, PointF to, const Pen& pen) = 0;
    virtual void Dot(PointF at, const Pen& pen) = 0;
    virtual void Box(PointF corner1, PointF corner2, const Pen& pen) = 0;
    virtual void Erase() = 0;
    virtual void Pump() = 0;
    virtual void Sync() = 0;
    int width = 0;
    int height = 0;
};

// The canvas returns the area each primitive touched, and this class gathers those areas in
// damage_ until Pump copies them, so many figures can share one copy.
class XlibSurface : public Surface {
public:
    XlibSurface()
        : display_(XOpenDisplay(nullptr)), connection_(Connection()),
          window_(CoveringWindow(connection_, Screen())), marker_(display_)
    {
        width = Screen().width_in_pixels;
        height = Screen().height_in_pixels;
        const int screen = DefaultScreen(display_);
        canvas_ = std::make_unique<Canvas>(
            CanvasTarget{display_, screen, DefaultDepth(display_, screen), &XlibPixelOf,
                         &NothingSaid},
            width, height, 0);
        canvas_->ShowIn(window_, 0, 0);
        canvas_->AskAhead();
        // CoveringWindow has already consumed the expose event, so the first full copy is made
        // here without waiting for another.
        canvas_->CopyAllToWindow(window_, nullptr, 0, 0);
    }
    void Line(PointF from, PointF to, const Pen& pen) override
    {
        damage_.Add(canvas_->Line(from, to, pen));
    }
    void Dot(PointF at, const Pen& pen) override { damage_.Add(canvas_->Dot(at, pen)); }
    void Box(PointF a, PointF b, const Pen& pen) override { damage_.Add(canvas_->Box(a, b, pen)); }
    void Erase() override { damage_.Add(canvas_->Erase()); }
    void Pump() override
    {
        // As today's drawing areas flush.
        canvas_->TakeAnsweredPicture();
        // The pacing is given the area of the damage's bounding box clipped to the screen: bounds
        // starting at x = -10, 50 wide and 20 high, count as 40 * 20 = 800 pixels. This has to be
        // worked out before the damage is cleared below.
        const PixelRect copied = damage_.Bounds().Intersection({0, 0, width, height});
        const long pixels =
            damage_.IsEmpty() || copied.IsEmpty() ? 0 : static_cast<long>(copied.width) * copied.height;
        if (!damage_.IsEmpty()) {
            canvas_->CopyToWindow(window_, 0, 0, damage_);
            damage_.Clear();
        }
        if (pacing_.MarkerDue(pixels, static_cast<long>(width) * height)) {
            // The wait precedes the send, so a pump never waits here for the marker it sends
            // itself.
            marker_.WaitAnswered();
            marker_.Send();
        }
        XFlush(display_);
    }
    void Sync() override { XSync(display_, False); }

private:
    xcb_connection_t* Connection()
    {
        // std::exit does not unwind the half-built object, so Close never runs on a null display.
        if (display_ == nullptr) {
            std::fprintf(stderr, "bench_canvases: cannot open display\n");
            std::exit(1);
        }
        // This connection belongs to the Display and ends with XCloseDisplay; it must not be
        // disconnected separately.
        return XGetXCBConnection(display_);
    }
    const xcb_screen_t& Screen() const
    {
        return *xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }

    // Closed after the canvas and the marker have let go of what they hold.
    struct Close {
        Display* display;
        ~Close() { XCloseDisplay(display); }
    };
    // Members are initialised in this order whatever the constructor's list says: Connection()
    // reads display_, and Screen() reads connection_, so neither may move below its users.
    Display* display_;
    Close close_{display_};
    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::unique_ptr<Canvas> canvas_;
    PendingDamage damage_;
    FlushPacing pacing_;
    ServerMarker marker_;
};

// No damage is kept here: Pump names no area or canvas and relies on canvas_ having been added to
// flush_ in the constructor.
class XcbSurface : public Surface {
public:
    XcbSurface()
        : connection_(Connect()),
          screen_(*xcb_setup_roots_iterator(xcb_get_setup(connection_)).data),
          window_(CoveringWindow(connection_, screen_)),
          canvas_({connection_, screen_.root, screen_.root_depth, &PixelOf, nullptr},
                  screen_.width_in_pixels, screen_.height_in_pixels, 0),
          flush_(connection_, screen_.root)
    {
        width = screen_.width_in_pixels;
        height = screen_.height_in_pixels;
        flush_.Add(canvas_);
        canvas_.ShowIn(window_, 0, 0);
        canvas_.AskAhead();
        canvas_.Exposed({0, 0, width, height});
    }
    void Line(PointF from, PointF to, const Pen& pen) override { canvas_.Line(from, to, pen); }
    void Dot(PointF at, const Pen& pen) override { canvas_.Dot(at, pen); }
    void Box(PointF a, PointF b, const Pen& pen) override { canvas_.Box(a, b, pen); }
    void Erase() override { canvas_.Erase(); }
    void Pump() override { flush_.Flush(); }
    void Sync() override
    {
        // The server handles a connection's requests in order, so this reply arrives only after
        // the earlier drawing requests were processed. The reply is the caller's to free, and
        // freeing null after an error does nothing.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                            nullptr));
    }

private:
    static xcb_connection_t* Connect()
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        // xcb_connect does not return null on failure, so the error has to be asked for.
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "bench_canvases: cannot open display\n");
            std::exit(1);
        }
        return connection;
    }

    // Disconnected after the canvas and its flush have let go of what they hold.
    struct Disconnect {
        xcb_connection_t* connection;
        ~Disconnect() { xcb_disconnect(connection); }
    };
    xcb_connection_t* connection_;
    Disconnect disconnect_{connection_};
    // Refers into the setup data owned by the connection, so it is valid only until the
    // disconnect.
    const xcb_screen_t& screen_;
    xcb_window_t window_;
    RetainedCanvas canvas_;
    CanvasFlush flush_;
};

// The tunnel's frames: 26 boxes 8 pixels wide, a pump, 26 diamonds of four lines with the pen
// the smaller side gives, colours shifting one palette entry a frame.
void Tunnel(Surface& screen)
{
    const double start = bench::NowSeconds();
    // For k = 50 and f = 1000 the index is (5 + 1000) % 15 = 0; the result stays within 0 to 14.
    const auto colour = [](int k, int f) { return Palette[((k % 15) + f) % 15]; };
    const float cx = static_cast<float>(screen.width) / 2;
    const float cy = static_cast<float>(screen.height) / 2;
    const double side = cy > cx ? screen.width : screen.height;
    // A 1920x1080 screen gives 1080 / 25 = 43.2, so a pen 43 wide; the lower bound keeps tiny
    // screens from getting width 0.
    const int width = std::max<int>(RoundToInteger(side / 25), 1);
    for (int f = 0; f <= 1000; ++f) {
        // Boxes go from the screen's edge inwards. With cx = 960, k = 50 spans x from 0 to 1920, k
        // = 10 spans 768 to 1152, and k = 0 shrinks to the centre point.
        for (int k = 50; k >= 0; k -= 2) {
            const double r = k / 50.0, d = 1 - r, s = 1 + r;
            screen.Box({static_cast<float>(d * cx), static_cast<float>(d * cy)},
                       {static_cast<float>(s * cx), static_cast<float>(s * cy)},
                       {colour(k, f), 8});
        }
        screen.Pump();
        // Diamonds go outwards from the centre, so where wide pens overlap the outer one covers
        // the inner. They stay pending until the next frame's pump, which shows them together with
        // that frame's boxes.
        for (int k = 0; k <= 50; k += 2) {
            const double r = k / 50.0, d = 1 - r, s = 1 + r;
            const auto left = static_cast<float>(d * cx), top = static_cast<float>(d * cy);
            const auto right = static_cast<float>(s * cx), bottom = static_cast<float>(s * cy);
            const Pen pen{colour(k, f), width};
            screen.Line({left, cy}, {cx, top}, pen);
            screen.Line({cx, top}, {right, cy}, pen);
            screen.Line({right, cy}, {cx, bottom}, pen);
            screen.Line({cx, bottom}, {left, cy}, pen);
        }
    }
    // The last frame's diamonds have no following frame to pump them; this makes 1,002 pumps for
    // 1,001 frames.
    screen.Pump();
    screen.Sync();
    bench::Report("seconds", bench::NowSeconds() - start);
}

// 5-pixel dots at the points' random places and colours, one pump each.
void Dots(Surface& screen, long count)
{
    RandomSequence random;
    const double start = bench::NowSeconds();
    // Falls within the timed span and has no pump of its own: it reaches the window with the first
    // dot.
    screen.Erase();
    for (long dot = 0; dot < count; ++dot) {
        const float x = random.Next() * static_cast<float>(screen.width);
        const float y = random.Next() * static_cast<float>(screen.height);
        // The product is rounded, not cut off: 0.97 * 15 = 14.55 gives index 15, which the
        // tunnel's modulo never reaches.
        const int index = RoundToInteger(static_cast<double>(random.Next()) * 15);
        screen.Dot({x, y}, {Palette[static_cast<std::size_t>(index)], 5});
        screen.Pump();
    }
    screen.Sync();
    const double seconds = bench::NowSeconds() - start;
    bench::Report("seconds", seconds);
    bench::Report("dots_per_second", static_cast<double>(count) / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string canvas = argc > 1 ? argv[1] : "";
    const std::string what = argc > 2 ? argv[2] : "";
    // The argument count is checked together with the load, so argv[3] exists whenever dots is
    // chosen, and surplus arguments are refused.
    if ((canvas != "xlib" && canvas != "xcb") ||
        !((what == "tunnel" && argc == 3) || (what == "dots" && argc == 4))) {
        std::fprintf(stderr, "usage: bench_canvases xlib|xcb tunnel\n"
                             "       bench_canvases xlib|xcb dots COUNT\n");
        return 2;
    }
    std::unique_ptr<Surface> screen;
    if (canvas == "xlib") {
        screen = std::make_unique<XlibSurface>();
    } else {
        screen = std::make_unique<XcbSurface>();
    }
    if (what == "tunnel") {
        Tunnel(*screen);
    } else {
        // atol gives 0 for text that is not a number, and the lower bound turns that or a negative
        // count into one dot.
        Dots(*screen, std::max(1L, std::atol(argv[3])));
    }
    return 0;
}
