// The new X layer's retained canvas, in this process over an xcb connection to a server of the
// test's own: its pixels against today's Xlib canvas's on the same server, its damage copied
// once a flush (requests read on the wire through a relay), a picture the server refuses, the
// first expose before the picture's answer, and the flush's pace.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/Process.h"
#include "harness/ScreenReader.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "harness/XRelay.h"
#include "platform/rules/PendingDamage.h"
#include "platform/x11/Canvas.h"
#include "platform/xcb/Canvas.h"
#include "tests/e2e/support/ServerMemory.h"
#include "tests/e2e/support/XcbClient.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

// Major opcodes of the core X protocol, the number a request opens with; the relay's record is
// counted by them.
constexpr int kCopyArea = 62;
constexpr int kSetClipRectangles = 59;
constexpr int kGetGeometry = 14;

constexpr Color black = MakeColor(0, 0, 0);
constexpr Color white = MakeColor(255, 255, 255);
constexpr Color red = MakeColor(255, 0, 0);
constexpr Color violet = MakeColor(128, 64, 200);

// The virtual server's screens are true colour, 8 bits a channel.
std::uint32_t PixelOf(Color color)
{
    // The packing matches the masks the pixel fixture checks, 0xFF0000, 0xFF00 and 0xFF: violet
    // (128, 64, 200) becomes 0x8040C8.
    return static_cast<std::uint32_t>(color.red) << 16 |
           static_cast<std::uint32_t>(color.green) << 8 | color.blue;
}
// The same value in Xlib's own pixel type, so that both canvases are handed identical pixels.
unsigned long XlibPixelOf(Color color) { return PixelOf(color); }
void NothingSaid(int, int) {}

Rgb AsRgb(Color color) { return {color.red, color.green, color.blue}; }

// Owns one xcb connection for its lifetime. It cannot be copied, since two owners would both
// disconnect it.
class Connection {
public:
    explicit Connection(const std::string& name) : connection_(ConnectOrFail(name)) {}
    ~Connection() { xcb_disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Lets the object stand wherever xcb wants its pointer. The pointer is lent, and must not be
    // disconnected by the caller.
    operator xcb_connection_t*() const { return connection_; }
    const xcb_screen_t& Screen() const
    {
        // The screen lies inside the setup data, which belongs to the connection: the reference is
        // good until the disconnect. It is the first screen, whatever screen number the display's
        // name holds.
        return *xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    void Sync() const { RoundTrip(connection_); }
    // The errors the server sent so far; events are dropped.
    std::vector<int> Errors() const { return ErrorsSoFar(connection_); }

    // A window of the screen at (x, y), shown, once the server has exposed it; black.
    xcb_window_t ShownWindow(int x, int y, int width, int height) const
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        // One value for each bit set in the mask below, in the order of the bits: background
        // pixel, override-redirect, event mask. Override-redirect keeps a window manager from
        // moving the window, so screen coordinates stay as asked.
        const std::uint32_t values[] = {Screen().black_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, Screen().root,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen().root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        // Events before the awaited expose are taken off the queue and dropped. A broken
        // connection gives null, which ends the loop instead of hanging it.
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            // The top bit only marks an event sent by another client, so it is masked off before
            // the comparison. The result is worked out here because the event is freed next.
            const bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE &&
                                 reinterpret_cast<xcb_expose_event_t*>(event)->window == window;
            std::free(event);
            if (exposed) {
                break;
            }
        }
        return window;
    }

private:
    xcb_connection_t* connection_;
};

// The refusal is passed on as a bare pointer, so it has to outlive the canvases made from this
// screen. Null is the default, for tests that expect no refusal.
CanvasScreen ScreenOf(const Connection& connection, PictureRefusal* refusal = nullptr)
{
    return {connection, connection.Screen().root, connection.Screen().root_depth, &PixelOf,
            refusal};
}

// Counts from index `from` on, so a test can note the record's length and later count only what
// was sent since. `from` must not exceed the number of requests.
int CountOf(const std::vector<XRelay::Request>& requests, int major, std::size_t from = 0)
{
    return static_cast<int>(std::count_if(requests.begin() + static_cast<long>(from),
                                          requests.end(),
                                          [&](const auto& r) { return r.major == major; }));
}

// ---------------------------------------------------------------------------------------
// The same operations drawn by both canvases, each into its own window, compared pixel for
// pixel as the screen shows them.

struct Op {
    enum Kind { Line, Dot, Box, Circle, Erase, Resize } kind;
    // Line: one end; Box: one corner; Dot and Circle: the centre. Erase and Resize leave it
    // unread.
    PointF a{};
    PointF b{};   // Line, Box: the other end; Resize: the new size
    float r = 0;  // Circle
};

// Compares unequal to everything, itself included, so range checks written as comparisons do not
// catch it by themselves.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A name and the operations drawn in order on a fresh pair of canvases. The name is more than a
// label: EveryFigureDrawsInsideTheAreaOnly picks its expectations by it, so a renamed figure has
// to be renamed there too.
struct Figure {
    const char* name;
    std::vector<Op> ops;
};

// The area is 400x300 and starts 20 pixels down its window, below where a menu bar would be.
constexpr int areaWidth = 400;
constexpr int areaHeight = 300;
constexpr int areaTop = 20;
constexpr int windowWidth = 500;
// Leaves a margin around the area, where stray drawing would show. The largest resize in the
// figures, 480x380, still fits: 20 + 380 reaches the bottom edge exactly.
constexpr int windowHeight = 400;

// Coordinates are the area's own, from its top left corner. The 27 figures are each drawn with 9
// pens in 3 colours, 729 comparisons in all, so each figure added here costs 27 more.
const Figure figures[] = {
    {"horizontal line", {{Op::Line, {10, 10}, {200, 10}}}},
    {"diagonal line", {{Op::Line, {20, 30}, {180, 140}}}},
    {"steep line", {{Op::Line, {300, 20}, {310, 250}}}},
    {"line between pixels", {{Op::Line, {10.4f, 60.6f}, {100.5f, 80.49f}}}},
    {"line of no length", {{Op::Line, {50, 50}, {50.2f, 49.8f}}}},
    {"line through the area", {{Op::Line, {-50, -50}, {500, 400}}}},
    {"line far beyond X's range", {{Op::Line, {-100000, 150}, {100000, 151}}}},
    {"dot", {{Op::Dot, {100, 100}}}},
    {"dot between pixels", {{Op::Dot, {150.5f, 150.5f}}}},
    {"dots on the corners", {{Op::Dot, {0, 0}}, {Op::Dot, {399, 299}}, {Op::Dot, {399, 0}}}},
    {"dot far outside", {{Op::Dot, {-70000, 1e9f}}}},
    {"dot at no number", {{Op::Dot, {nan, nan}}}},
    {"same dot again after an erase", {{Op::Dot, {60, 60}}, {Op::Erase}, {Op::Dot, {60, 60}}}},
    {"box", {{Op::Box, {60, 160}, {160, 260}}}},
    {"box from its far corner", {{Op::Box, {160, 260}, {60, 160}}}},
    {"flat box", {{Op::Box, {200, 200}, {300, 200}}}},
    {"box of no size", {{Op::Box, {220, 40}, {220, 40}}}},
    {"box beyond the area", {{Op::Box, {-20, -20}, {420, 320}}}},
    {"circle", {{Op::Circle, {250, 150}, {}, 40}}},
    {"circle of radius 1", {{Op::Circle, {30, 250}, {}, 1}}},
    {"circle of radius 0", {{Op::Circle, {70, 250}, {}, 0}}},
    {"circle of negative radius", {{Op::Circle, {200, 150}, {}, -30}}},
    {"circle half outside", {{Op::Circle, {380, 20}, {}, 50}}},
    {"circle larger than X's range", {{Op::Circle, {200, 150}, {}, 40000}}},
    {"circle between pixels", {{Op::Circle, {120.5f, 90.5f}, {}, 20.5f}}},
    {"erase over a figure", {{Op::Box, {10, 10}, {390, 290}}, {Op::Erase}}},
    // The picture keeps its place on a resize: smaller, what was cut off is lost; larger again
    // (beyond the picture, which grows), the uncovered part is the background.
    {"marks through a shrink and a growth",
     {{Op::Dot, {390, 290}},
      {Op::Line, {10, 280}, {390, 10}},
      {Op::Resize, {}, {200, 150}},
      {Op::Resize, {}, {400, 300}},
      {Op::Resize, {}, {480, 380}},
      {Op::Dot, {470, 370}}}},
};

// Odd and even widths both, because an even pen has no middle pixel and must round to one side;
// the two canvases have to pick the same side.
constexpr int penWidths[] = {0, 1, 2, 3, 4, 5, 6, 9, 15};
// Violet's three channels all differ, so a swap of any two shows, which white would hide.
constexpr Color colours[] = {white, red, violet};

std::string Describe(const Figure& figure, int width, Color colour)
{
    std::ostringstream out;
    out << figure.name << ", pen " << width << ", colour " << AsRgb(colour);
    return out.str();
}

// Puts the two canvases in two windows of one server, the old one drawing over an Xlib connection
// and the new one over xcb. The members' order matters: the server is declared first, so it starts
// before its clients and goes after them.
class CanvasPixels : public testing::Test {
protected:
    CanvasPixels()
        : display({.windowManager = false}), connection(display.Name()),
          xlib(XOpenDisplay(display.Name().c_str())), screen(display)
    {
        if (xlib == nullptr) {
            Fail("cannot open " + display.Name() + " through Xlib");
        }
        // PixelOf packs the channels by fixed shifts, so a visual with other masks would make the
        // colours read back meaningless.
        const xcb_visualtype_t* visual = RootVisual();
        if (visual == nullptr || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
            visual->blue_mask != 0xFF) {
            Fail("the server's root visual is not 8-bit true colour");
        }
        // Both windows are made over xcb, though Xlib draws into this one: window ids hold for the
        // whole server, and the awaited expose proves the window exists before another connection
        // names it. They stand 10 pixels apart, so neither covers the other.
        todaysWindow = connection.ShownWindow(0, 0, windowWidth, windowHeight);
        newWindow = connection.ShownWindow(windowWidth + 10, 0, windowWidth, windowHeight);
    }
    // Closed in the body, while the server is still there: the members are destroyed only after
    // it.
    ~CanvasPixels() override { XCloseDisplay(xlib); }

    // Goes through each depth's visuals for the one the root window uses. Null if none matches,
    // which the constructor treats as a failure.
    const xcb_visualtype_t* RootVisual() const
    {
        const xcb_screen_t& root = connection.Screen();
        for (auto depth = xcb_screen_allowed_depths_iterator(&root); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == root.root_visual) {
                    return v.data;
                }
            }
        }
        return nullptr;
    }

    // Both canvases made and shown as a window's first expose shows them, the figure drawn,
    // flushed, and both windows read back.
    std::pair<Image, Image> Drawn(const std::vector<Op>& ops, const Pen& pen,
                                  Color background = black)
    {
        // Fresh canvases for each call: only the two windows outlive it, and they are cleared
        // below.
        CanvasTarget target{xlib, DefaultScreen(xlib), DefaultDepth(xlib, DefaultScreen(xlib)),
                            &XlibPixelOf, &NothingSaid};
        Canvas today(target, areaWidth, areaHeight, PixelOf(background));
        RetainedCanvas canvas(ScreenOf(connection), areaWidth, areaHeight, PixelOf(background));
        today.ShowIn(todaysWindow, 0, areaTop);
        canvas.ShowIn(newWindow, 0, areaTop);
        today.AskAhead();
        canvas.AskAhead();
        // The windows' own background outside the area, so that no earlier figure shows.
        xcb_clear_area(connection, 0, todaysWindow, 0, 0, 0, 0);
        xcb_clear_area(connection, 0, newWindow, 0, 0, 0, 0);
        // The clears travel over the xcb connection and the old canvas's copy over Xlib's, and the
        // server keeps no order between two connections. Without this wait a late clear could wipe
        // out the copy.
        connection.Sync();
        today.CopyAllToWindow(todaysWindow, nullptr, 0, areaTop);
        canvas.Exposed({0, 0, areaWidth, areaHeight});

        // The old canvas returns each operation's damage, gathered here and copied in one go at
        // the end. The new one keeps its own account, so its calls' results are not needed and
        // Flush does the copying.
        PendingDamage damage;
        for (const Op& op : ops) {
            switch (op.kind) {
            case Op::Line:
                damage.Add(today.Line(op.a, op.b, pen));
                canvas.Line(op.a, op.b, pen);
                break;
            case Op::Dot:
                damage.Add(today.Dot(op.a, pen));
                canvas.Dot(op.a, pen);
                break;
            case Op::Box:
                damage.Add(today.Box(op.a, op.b, pen));
                canvas.Box(op.a, op.b, pen);
                break;
            case Op::Circle:
                damage.Add(today.Circle(op.a, op.r, pen));
                canvas.Circle(op.a, op.r, pen);
                break;
            case Op::Erase:
                damage.Add(today.Erase());
                canvas.Erase();
                break;
            case Op::Resize: {
                // A resize carries its new size in b, as floats that hold whole numbers.
                const int width = static_cast<int>(op.b.x);
                const int height = static_cast<int>(op.b.y);
                today.Resize(width, height);
                canvas.Resize(width, height);
                // What the window uncovers, as its expose has it repainted.
                xcb_clear_area(connection, 0, todaysWindow, 0, 0, 0, 0);
                xcb_clear_area(connection, 0, newWindow, 0, 0, 0, 0);
                // The same wait as before the first paint: the clear must be done before Xlib
                // copies over it.
                connection.Sync();
                today.CopyAllToWindow(todaysWindow, nullptr, 0, areaTop);
                canvas.Exposed({0, 0, width, height});
                break;
            }
            }
        }
        today.CopyToWindow(todaysWindow, 0, areaTop, damage);
        canvas.Flush();
        // Each connection has its own queue of requests, so both are brought up to date before the
        // screen is read. Otherwise the grab could miss the last copy of either canvas.
        XSync(xlib, False);
        connection.Sync();
        const Image todays = screen.Grab({0, 0, windowWidth, windowHeight});
        const Image drawn = screen.Grab({windowWidth + 10, 0, windowWidth, windowHeight});
        // Read after the Sync, since the server reports errors some time after the request that
        // caused them. This covers the xcb connection alone.
        EXPECT_EQ(connection.Errors(), std::vector<int>());
        return {todays, drawn};
    }

    // Where two pictures of the same size differ, for the failure's message.
    static std::string Differences(const Image& expected, const Image& actual)
    {
        std::ostringstream out;
        int shown = 0;
        int count = 0;
        for (int y = 0; y < expected.Height(); ++y) {
            for (int x = 0; x < expected.Width(); ++x) {
                if (expected.At(x, y) != actual.At(x, y)) {
                    // The first eight differing points are spelled out and the rest only counted,
                    // so a wholly wrong picture still gives a readable message. Both images must
                    // have the same size, as the loops run over the expected one's.
                    if (shown++ < 8) {
                        out << " (" << x << ", " << y << "): " << expected.At(x, y) << " vs "
                            << actual.At(x, y) << ";";
                    }
                    ++count;
                }
            }
        }
        return std::to_string(count) + " pixels differ:" + out.str();
    }

    VirtualDisplay display;
    Connection connection;
    Display* xlib;
    ScreenReader screen;
    xcb_window_t todaysWindow = 0;
    xcb_window_t newWindow = 0;
};

TEST_F(CanvasPixels, EveryPrimitiveIsTodaysPixelForPixel)
{
    for (const Figure& figure : figures) {
        for (const int width : penWidths) {
            for (const Color colour : colours) {
                SCOPED_TRACE(Describe(figure, width, colour));
                const auto [todays, drawn] = Drawn(figure.ops, {colour, width});
                // An assertion, not an expectation: the first mismatch ends the test, rather than
                // hundreds of further combinations reporting the same fault.
                ASSERT_EQ(todays.Pixels(), drawn.Pixels()) << Differences(todays, drawn);
            }
        }
    }
}

// Not a comparison of two blank pictures: each figure leaves its colour inside the area, and
// nothing outside it.
TEST_F(CanvasPixels, EveryFigureDrawsInsideTheAreaOnly)
{
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        const auto [todays, drawn] = Drawn(figure.ops, {red, 3});
        const std::string name = figure.name;
        // What these figures draw lies wholly outside the area or is erased again. The box's sides
        // run 20 pixels beyond the edges, out of a 3-pixel pen's reach. The huge circle's outline
        // is 40,000 pixels from its centre, while the area's corners are 250 away. The dot at no
        // number is not listed, so it is expected to leave red.
        const bool nothingToDraw = name == "dot far outside" || name == "erase over a figure" ||
                                   name == "circle larger than X's range" ||
                                   name == "box beyond the area";
        const Rect area{0, areaTop, areaWidth, areaHeight};
        const bool grows = name.find("growth") != std::string::npos;
        // The growth figure ends at 480x380 with a dot at (470, 370), outside the first area. The
        // rectangle is in window coordinates, hence the offset of areaTop.
        const Rect shown = grows ? Rect{0, areaTop, 480, 380} : area;
        if (nothingToDraw) {
            EXPECT_EQ(drawn.Count(AsRgb(red)), 0);
        } else {
            EXPECT_GT(drawn.Count(AsRgb(red), shown), 0);
        }
        // Red inside the area equals red in the whole window, so none of it fell outside.
        EXPECT_EQ(drawn.Count(AsRgb(red), shown), drawn.Count(AsRgb(red)));
    }
}

TEST_F(CanvasPixels, APictureResizedKeepsItsPlace)
{
    // The shrink to 200x150 cuts off the dot at (390, 290) and keeps the one at (100, 100). The
    // next size is the first one again, and the last is larger than the picture has ever been.
    const std::vector<Op> ops = {{Op::Dot, {390, 290}},
                                 {Op::Dot, {100, 100}},
                                 {Op::Resize, {}, {200, 150}},
                                 {Op::Resize, {}, {400, 300}}, // the picture holds it still
                                 {Op::Resize, {}, {480, 380}}};
    const auto [todays, drawn] = Drawn(ops, {white, 5});
    const Rgb background = AsRgb(black);
    EXPECT_EQ(drawn.At(100, areaTop + 100), AsRgb(white)) << "the kept dot moved or went";
    EXPECT_EQ(drawn.At(390, areaTop + 290), background) << "what was cut off came back";
    // A dot of 5 across is a 5x5 square without its four corners, 21 pixels. More would mean that
    // the other dot came back.
    EXPECT_EQ(drawn.Count(AsRgb(white)), 21) << "one dot of 5 across";
    EXPECT_EQ(todays.Pixels(), drawn.Pixels()) << Differences(todays, drawn);
}

// ---------------------------------------------------------------------------------------
// On the wire, through a relay: one copy a flush whatever was drawn, none with nothing new.

class CanvasOverRelay : public testing::Test {
protected:
    CanvasOverRelay()
        : display({.windowManager = false}), relay(display.Name(), {}),
          connection(relay.Name())
    {
        window = connection.ShownWindow(0, 0, 400, 300);
    }

    VirtualDisplay display;
    XRelay relay;
    Connection connection;
    xcb_window_t window = 0;
};

TEST_F(CanvasOverRelay, TheDamageIsCopiedOnceAFlush)
{
    RetainedCanvas canvas(ScreenOf(connection), 400, 300, PixelOf(black));
    canvas.ShowIn(window, 0, 0);
    canvas.AskAhead();
    canvas.Exposed({0, 0, 400, 300});
    // Gets the first paint's requests onto the relay's record, so that they are not counted in the
    // first turn.
    connection.Sync();

    struct Turn {
        const char* name;
        std::vector<Op> ops;
        int copies;
        int clips; // a clip to the damage's parts
        // The one copy's rectangle, which bounds all the damage. Its area is also what Flush
        // returns, clipped or not: two dots apart give 297 * 197 = 58,509 although only two 7x7
        // parts changed.
        PixelRect copied = {};
        // The clip's first two rectangles, where the damage's parts overlap: apart, in bands.
        std::vector<PixelRect> clipStart = {};
    };
    // The rectangles are the drawn pixels plus one on each side: a dot of 5 at (100, 100) covers
    // 98 to 102 and is copied as 97 to 103, 7 across. A clip is expected where the damage does not
    // fill its bounding rectangle. The overlapping dots span 97 to 103 and 100 to 106, so the
    // clip's first band is rows 97 to 99, 7 wide, and the second rows 100 to 103, 10 wide.
    const Turn turns[] = {
        {"many dots in one place", std::vector<Op>(50, Op{Op::Dot, {100, 100}}), 1, 0,
         {97, 97, 7, 7}},
        {"nothing drawn", {}, 0, 0},
        {"nested boxes", {{Op::Box, {10, 10}, {90, 90}}, {Op::Box, {20, 20}, {80, 80}}}, 1, 0,
         {9, 9, 83, 83}},
        {"two dots apart", {{Op::Dot, {10, 10}}, {Op::Dot, {300, 200}}}, 1, 1,
         {7, 7, 297, 197}},
        {"a figure and a dot", {{Op::Circle, {200, 150}, {}, 30}, {Op::Dot, {20, 280}}}, 1, 1,
         {17, 119, 215, 165}},
        {"overlapping dots", {{Op::Dot, {100, 100}}, {Op::Dot, {103, 103}}}, 1, 1,
         {97, 97, 10, 10}, {{97, 97, 7, 3}, {97, 100, 10, 4}}},
        {"the whole area", {{Op::Erase}, {Op::Dot, {5, 5}}}, 1, 0, {0, 0, 400, 300}},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        const std::size_t before = relay.Requests().size();
        for (const Op& op : turn.ops) {
            switch (op.kind) {
            case Op::Dot: canvas.Dot(op.a, {white, 5}); break;
            case Op::Box: canvas.Box(op.a, op.b, {white, 1}); break;
            case Op::Circle: canvas.Circle(op.a, op.r, {white, 1}); break;
            case Op::Erase: canvas.Erase(); break;
            // The turns use neither Line nor Resize; one added without a case here fails instead
            // of being skipped.
            default: FAIL();
            }
        }
        // Pushes out anything still queued, so a copy made too early would be on the record by
        // now.
        connection.Sync();
        const std::vector<XRelay::Request> drawing = relay.Requests();
        EXPECT_EQ(CountOf(drawing, kCopyArea, before), 0) << "copied before the flush";
        const std::size_t flushedFrom = drawing.size();
        const long pixels = canvas.Flush();
        connection.Sync();
        const std::vector<XRelay::Request> flushed = relay.Requests();
        EXPECT_EQ(CountOf(flushed, kCopyArea, flushedFrom), turn.copies);
        EXPECT_EQ(CountOf(flushed, kSetClipRectangles, flushedFrom), turn.clips);
        EXPECT_EQ(pixels, static_cast<long>(turn.copied.width) * turn.copied.height);
        for (std::size_t i = flushedFrom; i < flushed.size(); ++i) {
            if (flushed[i].major == kSetClipRectangles && !turn.clipStart.empty()) {
                const XRelay::Request& clip = flushed[i];
                // In this request the byte after the opcode holds the ordering. YX-banded is a
                // promise to the server that the rectangles are sorted in bands and do not
                // overlap, so the parts of overlapping damage must be split before they are sent.
                EXPECT_EQ(static_cast<int>(clip.minor), XCB_CLIP_ORDERING_YX_BANDED);
                for (std::size_t part = 0; part < turn.clipStart.size(); ++part) {
                    // The rectangles follow 12 bytes of opcode, ordering, length, graphics context
                    // and clip origin. Each takes 8 bytes, four 16-bit numbers, so the second
                    // starts at byte 20.
                    const std::size_t at = 12 + 8 * part;
                    EXPECT_EQ((PixelRect{clip.Card16(at), clip.Card16(at + 2),
                                         clip.Card16(at + 4), clip.Card16(at + 6)}),
                              turn.clipStart[part])
                        << "clip rectangle " << part;
                }
            }
            if (flushed[i].major == kCopyArea) {
                const XRelay::Request& copy = flushed[i];
                // In a CopyArea request the source's x and y stand at bytes 16 and 18, the width
                // and height at 24 and 26. The destination, at 20 and 22, is not compared.
                EXPECT_EQ((PixelRect{copy.Card16(16), copy.Card16(18), copy.Card16(24),
                                     copy.Card16(26)}),
                          turn.copied);
            }
        }
    }
    EXPECT_EQ(connection.Errors(), std::vector<int>());
}

// The picture is asked for ahead: the window's first expose is painted with the background
// and the picture's answer taken once the server has sent anything later, with no wait.
TEST_F(CanvasOverRelay, TheFirstExposeWaitsForNothing)
{
    RetainedCanvas canvas(ScreenOf(connection), 400, 300, PixelOf(violet));
    canvas.ShowIn(window, 0, 0);
    canvas.AskAhead();
    canvas.Exposed({0, 0, 400, 300});
    // Another window's expose: the server's answer to a later request.
    const xcb_window_t later = connection.ShownWindow(410, 0, 10, 10);
    // The other window's expose has arrived by now, and the server answers in order, so the
    // picture's answer is already on this side and can be taken without waiting.
    canvas.Flush();
    EXPECT_TRUE(canvas.Retained());
    // Counted before the Sync further down, which is itself a round trip that waits.
    EXPECT_EQ(relay.BlockingRoundTrips(0), 0);
    canvas.Dot({100, 100}, {white, 3});
    canvas.Flush();
    EXPECT_EQ(relay.BlockingRoundTrips(0), 0) << "the first drawing waited";
    xcb_destroy_window(connection, later);
    connection.Sync();
    const ScreenReader screen(display);
    const Image image = screen.Grab({0, 0, 400, 300});
    // The two colours together make up all 120,000 pixels, so none of the window's own black is
    // left. A dot of 3 is a full 3x3 square, hence the 9 white ones.
    EXPECT_EQ(image.Count(AsRgb(violet)) + image.Count(AsRgb(white)), 400 * 300);
    EXPECT_EQ(image.Count(AsRgb(white)), 9);
    EXPECT_EQ(connection.Errors(), std::vector<int>());
}

// ---------------------------------------------------------------------------------------
// A server short of memory refuses the picture: said once, and drawing reaches the window.

std::string Said(std::FILE* out)
{
    // Written text may still sit in the stream's buffer, so it is flushed before going back to the
    // start. Lines longer than the buffer arrive in pieces and are joined again.
    std::fflush(out);
    std::rewind(out);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        said += buffer;
    }
    return said;
}

// Keeps the server's process id, so that a test can limit the memory of the running server, and a
// temporary file that receives the refusal's message.
class RefusedPicture : public testing::Test {
protected:
    RefusedPicture() : display({.windowManager = false}), connection(display.Name())
    {
        window = connection.ShownWindow(0, 0, 400, 300);
        server = display.ServerProcess().Pid();
    }
    ~RefusedPicture() override
    {
        // Lifted in the body, so the server has its memory back before the members are destroyed
        // and it is shut down.
        LimitAddressSpace(server, std::nullopt);
        std::fclose(said);
    }

    VirtualDisplay display;
    Connection connection;
    xcb_window_t window = 0;
    pid_t server = 0;
    std::FILE* said = std::tmpfile();
};

// 48 MB a picture of 4000x3000, with 16 MB to spare.
constexpr int hugeWidth = 4000;
constexpr int hugeHeight = 3000;
// Well below the 48 MB one picture takes, so not even the first of them fits.
constexpr long headroomKb = 16 * 1024;

TEST_F(RefusedPicture, SaidOnceAndTheDrawingStillReachesTheWindow)
{
    // The refusal can reach the canvas in two ways, as the answer to a request made ahead or when
    // the first drawing asks for the picture; both must end in drawing straight to the window.
    for (const bool askedAhead : {true, false}) {
        SCOPED_TRACE(askedAhead ? "asked ahead" : "asked at the first drawing");
        // Shared by the two canvases below and new for each turn, so each turn acts as a program
        // of its own and says its line once.
        PictureRefusal refusal("zorv6", said);
        LimitAddressSpace(server, headroomKb);
        // Two areas, as a program's two windows: the line is said for the first only.
        RetainedCanvas first(ScreenOf(connection, &refusal), hugeWidth, hugeHeight,
                             PixelOf(black));
        RetainedCanvas second(ScreenOf(connection, &refusal), hugeWidth, hugeHeight,
                              PixelOf(black));
        // Both areas are shown in the same window. Their dots are 100 pixels apart, so each can be
        // counted by its colour.
        first.ShowIn(window, 0, 0);
        second.ShowIn(window, 0, 0);
        if (askedAhead) {
            first.AskAhead();
            second.AskAhead();
        }
        first.Exposed({0, 0, hugeWidth, hugeHeight});
        first.Dot({100, 100}, {red, 5});
        second.Dot({200, 100}, {white, 3});
        first.Flush();
        second.Flush();
        // Asked only after the flushes, when the refusal has had to be noticed in either case.
        EXPECT_FALSE(first.Retained());
        EXPECT_FALSE(second.Retained());
        connection.Sync();
        const Image image = ScreenReader(display).Grab({0, 0, 400, 300});
        EXPECT_EQ(image.Count(AsRgb(red)), 21);
        EXPECT_EQ(image.Count(AsRgb(white)), 9);
        EXPECT_EQ(connection.Errors(), std::vector<int>()) << "a request on a refused picture";

        // A smaller area fits again: the picture is kept, with what the window showed.
        LimitAddressSpace(server, std::nullopt);
        first.Resize(300, 200);
        first.Dot({150, 150}, {white, 1});
        first.Flush();
        EXPECT_TRUE(first.Retained());
        // Paints the window again from the picture. The red dot was drawn while there was no
        // picture, so its 21 pixels survive this only if the new picture took over what the window
        // showed.
        first.Exposed({0, 0, 300, 200});
        connection.Sync();
        const Image kept = ScreenReader(display).Grab({0, 0, 400, 300});
        EXPECT_EQ(kept.Count(AsRgb(red)), 21);
        EXPECT_EQ(kept.At(150, 150), AsRgb(white));
        EXPECT_EQ(connection.Errors(), std::vector<int>());
        // Wipes this turn's dots, which would otherwise add to the next turn's counts.
        xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    }
    const std::string lines = Said(said);
    // Four pictures were refused but two lines are expected, one for each turn's PictureRefusal.
    EXPECT_EQ(lines, "zorv6: the X server refused a 4000x3000 picture; drawing straight to the "
                     "window, so what is covered is lost\n"
                     "zorv6: the X server refused a 4000x3000 picture; drawing straight to the "
                     "window, so what is covered is lost\n")
        << "one line for each program's refusal";
}

// ---------------------------------------------------------------------------------------
// The pace: with the server's answers held from the first marker on, frames of the whole
// picture stop about a frame later, dots pumped one at a time go on.

class CanvasPace : public testing::Test {
protected:
    CanvasPace() : display({.windowManager = false}) {}

    // Until nothing more was sent for a while: all that goes without an answer.
    static void WaitUntilQuiet(const XRelay& relay)
    {
        // Quiet means that the record did not grow over one 300 ms pause, scaled for the machine.
        // The condition is tried again until that holds.
        WaitUntil(
            [&] {
                const std::size_t sent = relay.Requests().size();
                std::this_thread::sleep_for(Scaled(300ms));
                return relay.Requests().size() == sent;
            },
            "the canvas to stop sending");
    }

    VirtualDisplay display;
};

// The flush's marker is recognised by its opcode alone. The relay holds back answers from the
// first such request on, so the connection's setup and the window's expose still get through.
bool IsMarker(const XRelay::Request& r) { return r.major == kGetGeometry; }

TEST_F(CanvasPace, FramesGoAboutOneAheadOfTheServer)
{
    XRelay relay(display.Name(), {.holdServerBytesFrom = IsMarker});
    Connection connection(relay.Name());
    const xcb_window_t window = connection.ShownWindow(0, 0, 400, 300);
    constexpr int frames = 100;
    // Written by the animation's thread and read by the test's while both run.
    std::atomic<int> drawn = 0;
    // Drawn on a thread of its own, since a flush is expected to block while the answers are held;
    // the test's thread must stay free to look and then release.
    std::thread animation([&] {
        RetainedCanvas canvas(ScreenOf(connection), 400, 300, PixelOf(white));
        CanvasFlush flush(connection, connection.Screen().root);
        flush.Add(canvas);
        canvas.ShowIn(window, 0, 0);
        canvas.AskAhead();
        canvas.Exposed({0, 0, 400, 300});
        for (int frame = 0; frame < frames; ++frame) {
            // Damages the whole area, so each frame's copy is a full picture, the case the pace is
            // meant to limit.
            canvas.Erase();
            // Each side moves in a pixel a frame, so no two frames look alike: the last box runs
            // from 109 to 291.
            canvas.Box({10.0f + frame, 10}, {390.0f - frame, 290}, {red, 3});
            flush.Flush();
            // Set once the flush has returned, so a frame whose flush is still blocked is not
            // counted.
            drawn = frame + 1;
        }
        connection.Sync();
    });
    WaitUntil([&] { return CountOf(relay.Requests(), kGetGeometry) > 0; }, "the first marker");
    WaitUntilQuiet(relay);
    const int copies = CountOf(relay.Requests(), kCopyArea);
    EXPECT_GE(copies, 1);
    // One frame may go ahead of the held answer, and a second copy may be out before its flush
    // blocks.
    EXPECT_LE(copies, 2) << "frames sent with no answer from the server";
    EXPECT_LE(drawn.load(), 2);

    // Must come before the join: the thread is waiting for the held answer and would never end.
    relay.HoldServerBytes(false);
    animation.join();
    // Once released, each frame has its own copy: the pace delayed frames but neither dropped nor
    // merged them.
    EXPECT_EQ(CountOf(relay.Requests(), kCopyArea), frames);
    EXPECT_EQ(connection.Errors(), std::vector<int>());
}

TEST_F(CanvasPace, DotsGoOnWithoutTheServer)
{
    XRelay relay(display.Name(), {.holdServerBytesFrom = IsMarker});
    Connection connection(relay.Name());
    const xcb_window_t window = connection.ShownWindow(0, 0, 400, 300);
    // Each dot's copy is 7x7 pixels: a picture's worth is some 2,450 of them. The first
    // marker goes out after those, and the next is not due before as many more.
    constexpr int dots = 4000;
    std::thread points([&] {
        RetainedCanvas canvas(ScreenOf(connection), 400, 300, PixelOf(black));
        CanvasFlush flush(connection, connection.Screen().root);
        flush.Add(canvas);
        canvas.ShowIn(window, 0, 0);
        canvas.AskAhead();
        canvas.Exposed({0, 0, 400, 300});
        for (int dot = 0; dot < dots; ++dot) {
            // Dots run along rows 7 pixels apart: dot 1234 is at (34, 21). The 4,000 dots fill ten
            // rows, the last at 63, all within the area.
            canvas.Dot({static_cast<float>(dot % 400), static_cast<float>(dot / 400 * 7)},
                       {red, 5});
            // Flushed after each dot, so each should give one copy and nothing is gathered up.
            flush.Flush();
        }
    });
    // Released, whatever happened, so that the dots' thread can end.
    struct Release {
        // Declared after the thread, so it is destroyed first, also when the wait below fails by
        // throwing. A thread still joinable at its own destruction would end the whole process.
        XRelay& relay;
        std::thread& thread;
        ~Release()
        {
            // The release comes before the join, since a dots' thread stuck on a held answer could
            // not finish.
            relay.HoldServerBytes(false);
            thread.join();
        }
    } release{relay, points};
    WaitUntil([&] { return CountOf(relay.Requests(), kCopyArea) == dots; },
              "4,000 dots copied with no answer from the server");
    // A picture is 120,000 pixels and a dot's copy 49, so a second marker would be due at about
    // 4,900 dots, beyond the 4,000 sent.
    EXPECT_EQ(CountOf(relay.Requests(), kGetGeometry), 1);
}

} // namespace
