// The new X layer's text, in this process over an xcb connection to a server of the test's
// own, at each depth a screen comes in, on the second screen of a display, and without
// RENDER: labels drawn black on white and white on black and read back from the drawable.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/ScreenReader.h"
#include "harness/VirtualDisplay.h"
#include "harness/XRelay.h"
#include "platform/xcb/Text.h"
#include "tests/e2e/support/XcbClient.h"

namespace {

using namespace e2e;

constexpr Color black = MakeColor(0, 0, 0);
constexpr Color white = MakeColor(255, 255, 255);

// One server to run the suite against. Each entry of screenDepths is one screen, so {24, 16} with
// screen 1 draws on the 16-bit one. The name also becomes the end of the test's name.
struct ServerCase {
    std::string name;
    std::vector<int> screenDepths;
    int screen; // the screen drawn on
    // Whether the server offers RENDER, and so also what UsesRender must answer.
    bool render;
    bool shades; // antialiasing shows between the two colours
};

// GoogleTest prints a parameter through this operator, which makes a failing case show its name
// instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ServerCase& server) { return out << server.name; }

const ServerCase serverCases[] = {
    {"depth8", {8}, 0, true, true},
    {"depth16", {16}, 0, true, true},
    {"depth24", {24}, 0, true, true},
    {"depth30", {30}, 0, true, true},
    // The right screen's visuals and formats, which are not the first screen's.
    {"screen1", {24, 16}, 1, true, true},
    {"noRender", {24}, 0, false, false},
    {"noRenderDepth8", {8}, 0, false, false},
};

// xcb hands out replies allocated with malloc, which the caller must release with free, not
// delete.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Lets the reply's type be deduced from the call. A null reply, which xcb returns on failure,
// stays null and is never freed, so callers can test for it.
template <class Reply>
Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

// Owns one xcb connection. Copying is off because two owners would disconnect it twice, and the
// conversion operator lets it be passed straight to xcb calls.
class Connection {
public:
    explicit Connection(const std::string& name) : connection_(ConnectOrFail(name)) {}
    ~Connection() { xcb_disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    operator xcb_connection_t*() const { return connection_; }

    // Steps through the setup's screens, so number 1 takes one step. The reference points into the
    // setup data, which belongs to the connection, so it must not be used after the connection
    // closes.
    const xcb_screen_t& Screen(int number) const
    {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < number && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        // Running past the last screen leaves rem at 0, where data must not be read.
        if (!it.rem) {
            Fail("no screen " + std::to_string(number));
        }
        return *it.data;
    }
    // Looks through each depth of each screen, since a visual is listed under the screen and depth
    // it belongs to. Ids are unique on a server, so the first match is the one. Like Screen, it
    // returns a reference into the connection's setup.
    const xcb_visualtype_t& Visual(xcb_visualid_t id) const
    {
        for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screen.rem;
             xcb_screen_next(&screen)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
                 xcb_depth_next(&depth)) {
                for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem;
                     xcb_visualtype_next(&v)) {
                    if (v.data->visual_id == id) {
                        return *v.data;
                    }
                }
            }
        }
        Fail("no visual " + std::to_string(id));
    }
    void Sync() const { RoundTrip(connection_); }

    // Every error the server sent so far; events are dropped.
    std::vector<int> Errors() const { return ErrorsSoFar(connection_); }

private:
    xcb_connection_t* connection_;
};

// One channel of a true-colour pixel, to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // Counting trailing zeros of 0 is undefined, so an empty mask has to leave here.
    if (mask == 0) {
        return 0;
    }
    // For the 16-bit green mask 0x07E0 the shift is 5 and there are 6 bits, so a value of 63
    // widens to 255 and 32 to 32 * 255 / 63 = 129. A 10-bit channel goes the other way: 1023 >> 2
    // is 255.
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    const std::uint32_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8)
                                               : value * 255 / ((1u << bits) - 1));
}

// The two drawables differ in what must come first: a window has to be mapped and exposed before
// it keeps ink, while a pixmap takes ink at once but starts with undefined contents.
enum class Kind { Window, Pixmap };

std::ostream& operator<<(std::ostream& out, Kind kind)
{
    return out << (kind == Kind::Window ? "window" : "pixmap");
}

// A drawable on the case's screen, in its root visual, cleared to the background.
class Sheet {
public:
    // Keeps references to the connection and the screen, so both must outlive the sheet.
    Sheet(const Connection& connection, const xcb_screen_t& screen, Kind kind, Color background,
          int width, int height)
        : connection_(connection), screen_(screen), kind_(kind), width_(width), height_(height)
    {
        // The screen's own pixel values for black and white are right at any depth, also where a
        // pixel is an index into a colour map. A background other than white counts as black.
        const std::uint32_t pixel = background == white ? screen.white_pixel : screen.black_pixel;
        drawable_ = xcb_generate_id(connection);
        if (kind == Kind::Window) {
            // The values must stand in the order of their mask bits, not of the mask's spelling:
            // back pixel, override-redirect, event mask. The 1 is override-redirect, which keeps a
            // window manager from stepping in when the window is mapped.
            const std::uint32_t values[] = {pixel, 1, XCB_EVENT_MASK_EXPOSURE};
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, drawable_, screen.root, 0, 0,
                              static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                              values);
            xcb_map_window(connection, drawable_);
            xcb_flush(connection);
            // Drawn only once it shows: before, the server keeps nothing of it.
            while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
                // The top bit of the type marks events sent by another client, so it is masked off
                // first. Other events are dropped, and a broken connection gives null, which ends
                // the loop instead of hanging it.
                const bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
                std::free(event);
                if (exposed) {
                    break;
                }
            }
        } else {
            xcb_create_pixmap(connection, screen.root_depth, drawable_, screen.root,
                              static_cast<std::uint16_t>(width),
                              static_cast<std::uint16_t>(height));
            // A pixmap has no background to clear it, so a graphics context with the paper as its
            // foreground fills it. The context can be freed straight away, since the server
            // handles the requests in order.
            const xcb_gcontext_t gc = xcb_generate_id(connection);
            xcb_create_gc(connection, gc, drawable_, XCB_GC_FOREGROUND, &pixel);
            const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(width),
                                      static_cast<std::uint16_t>(height)};
            xcb_poly_fill_rectangle(connection, drawable_, gc, 1, &all);
            xcb_free_gc(connection, gc);
        }
    }
    ~Sheet()
    {
        if (kind_ == Kind::Window) {
            xcb_destroy_window(connection_, drawable_);
        } else {
            xcb_free_pixmap(connection_, drawable_);
        }
        // Destroying has no reply to wait for, so the flush is what sends it off now.
        xcb_flush(connection_);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // The root visual goes with both kinds: the window is created with it and the pixmap has the
    // root's depth.
    TextTarget Target() const { return {drawable_, screen_.root_visual}; }

    // The drawable's pixels in RGB: through the visual's masks, or the colour map's cells.
    Image Read() const
    {
        // Asked on the connection that did the drawing, so the server has carried out the earlier
        // requests by the time it answers, and no separate wait is needed. ~0u takes in all
        // planes.
        auto image =
            Own(xcb_get_image_reply(connection_,
                                    xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable_,
                                                  0, 0, static_cast<std::uint16_t>(width_),
                                                  static_cast<std::uint16_t>(height_), ~0u),
                                    nullptr));
        if (!image) {
            Fail("GetImage failed");
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // How many bits a pixel takes in memory depends on the server's format for that depth and
        // can be more than the depth, as when 24-bit pixels are stored in 32 bits.
        int bitsPerPixel = 0;
        int pad = 0;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
             xcb_format_next(&format)) {
            if (format.data->depth == image->depth) {
                bitsPerPixel = format.data->bits_per_pixel;
                pad = format.data->scanline_pad;
            }
        }
        // Rows are padded to a multiple of pad bits, and the integer division rounds up before the
        // multiplication. With 8 bits per pixel and a pad of 32, 240 pixels need 240 bytes, while
        // 241 would need 244.
        const std::size_t stride =
            static_cast<std::size_t>((width_ * bitsPerPixel + pad - 1) / pad * pad / 8);
        const std::uint8_t* data = xcb_get_image_data(image.get());
        const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        std::vector<std::uint32_t> raw;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const std::uint8_t* at = data + y * stride + x * bitsPerPixel / 8;
                std::uint32_t pixel = 0;
                const int bytes = bitsPerPixel / 8;
                for (int i = 0; i < bytes; ++i) {
                    // Puts the pixel together by the server's byte order, not this machine's. The
                    // bytes 34 12 (hex) give 0x1234 when the low byte comes first, and 0x3412
                    // otherwise.
                    pixel |= static_cast<std::uint32_t>(at[lsb ? i : bytes - 1 - i]) << (8 * i);
                }
                raw.push_back(pixel);
            }
        }
        // For a pixmap the reply names no visual but carries 0, so the root visual stands in.
        const xcb_visualtype_t& visual =
            connection_.Visual(image->visual ? image->visual : screen_.root_visual);
        std::map<std::uint32_t, Rgb> cells;
        if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR) {
            // Each distinct pixel value is asked about once. The answers come back in the order of
            // the question, so rgb[i] belongs to pixels[i].
            std::set<std::uint32_t> used(raw.begin(), raw.end());
            const std::vector<std::uint32_t> pixels(used.begin(), used.end());
            auto colours = Own(xcb_query_colors_reply(
                connection_,
                xcb_query_colors(connection_, screen_.default_colormap,
                                 static_cast<std::uint32_t>(pixels.size()), pixels.data()),
                nullptr));
            const xcb_rgb_t* rgb = xcb_query_colors_colors(colours.get());
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                // Colour map cells hold 16 bits per channel, and the high byte is the 8-bit value:
                // 0xFFFF becomes 255.
                cells[pixels[i]] = {static_cast<std::uint8_t>(rgb[i].red >> 8),
                                    static_cast<std::uint8_t>(rgb[i].green >> 8),
                                    static_cast<std::uint8_t>(rgb[i].blue >> 8)};
            }
        }
        std::vector<Rgb> pixels;
        for (const std::uint32_t pixel : raw) {
            pixels.push_back(visual._class == XCB_VISUAL_CLASS_TRUE_COLOR
                                 ? Rgb{Channel(pixel, visual.red_mask),
                                       Channel(pixel, visual.green_mask),
                                       Channel(pixel, visual.blue_mask)}
                                 : cells.at(pixel));
        }
        return Image({0, 0, width_, height_}, std::move(pixels));
    }

private:
    const Connection& connection_;
    const xcb_screen_t& screen_;
    Kind kind_;
    xcb_drawable_t drawable_ = 0;
    int width_;
    int height_;
};

Rgb AsRgb(Color color) { return {color.red, color.green, color.blue}; }

struct Scheme {
    const char* name;
    Color ink;
    Color paper;
};
// Both directions are tried because blending light ink on dark paper can go wrong where dark on
// light does not.
constexpr Scheme schemes[] = {{"black on white", black, white}, {"white on black", white, black}};

// The labels the widgets show, at the menu text's size at 96 and at 192 dpi.
const char* const labels[] = {"OK", "zorv2", "Crystal", "E\xCC\x81xit \xC3\x85"};
constexpr int pixelSizes[] = {14, 28};

// The pen stands clear of the left and top edges so that ink straying out of its box lands on the
// canvas and is counted, not clipped. FaceMetricsHoldTheLine allows a 28 px face at most 42 rows,
// which from row 10 end at 52 of 60.
constexpr int canvasWidth = 240;
constexpr int canvasHeight = 60;
constexpr int penX = 12;
constexpr int top = 10;

// Pixels that are not the paper's.
int InkIn(const Image& image, Rgb paper, Rect within)
{
    // The bounds are cut to the image first, so a box that reaches over an edge is counted as far
    // as it exists, and one wholly outside gives 0.
    int ink = 0;
    for (int y = std::max(0, within.y); y < std::min(image.Height(), within.y + within.height);
         ++y) {
        for (int x = std::max(0, within.x); x < std::min(image.Width(), within.x + within.width);
             ++x) {
            ink += image.At(x, y) != paper;
        }
    }
    return ink;
}

// Each test gets a server, a connection and a renderer of its own, so neither glyphs nor errors
// carry over from one test to the next.
class XcbText : public testing::TestWithParam<ServerCase> {
protected:
    XcbText()
        : display({.windowManager = false,
                   .screenDepths = GetParam().screenDepths,
                   .render = GetParam().render})
    {
        // The screen's own display name: its connection's default screen.
        connection =
            std::make_unique<Connection>(display.Name() + "." + std::to_string(GetParam().screen));
        PrefetchTextExtension(*connection);
        text = std::make_unique<TextRenderer>(*connection, AskTextFormats(*connection));
    }

    const xcb_screen_t& Screen() const { return connection->Screen(GetParam().screen); }

    // The string drawn on a fresh drawable, and its picture read back.
    Image Drawn(Kind kind, const Scheme& scheme, int size, const std::string& label,
                std::optional<std::size_t> underlined = std::nullopt)
    {
        // A fresh sheet for each call keeps earlier ink out of the picture, while the renderer,
        // with the faces it has opened, is shared across calls.
        Sheet sheet(*connection, Screen(), kind, scheme.paper, canvasWidth, canvasHeight);
        {
            TextSurface surface(*text, sheet.Target());
            const TextFace& face = text->Face(size);
            // Draw takes the baseline, not the top, so adding the ascent puts the upper edge of
            // the face's box on row top.
            surface.Draw(face, penX, top + face.Ascent(), label, scheme.ink, underlined);
        }
        return sheet.Read();
    }

    // The order of these three matters: members are destroyed last to first, so the renderer goes
    // before its connection, and the connection before the server.
    VirtualDisplay display;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<TextRenderer> text;
};

// Measure is checked against the pixels, then against the face's metrics. Its box is relative to
// the pen on the baseline, so top is negative for ink above the line, and adding the pen's
// position gives canvas coordinates.
TEST_P(XcbText, InkStaysInsideTheMeasuredBox)
{
    for (const Kind kind : {Kind::Window, Kind::Pixmap}) {
        for (const Scheme& scheme : schemes) {
            for (const int size : pixelSizes) {
                for (const char* label : labels) {
                    std::ostringstream where;
                    where << kind << ", " << scheme.name << ", " << size << " px, \"" << label
                          << "\"";
                    SCOPED_TRACE(where.str());
                    const TextFace& face = text->Face(size);
                    const Image image = Drawn(kind, scheme, size, label);
                    const TextBox measured = face.Measure(label);
                    const Rect box{penX + measured.left, top + face.Ascent() + measured.top,
                                   measured.width, measured.height};
                    const Rgb paper = AsRgb(scheme.paper);
                    const int inside = InkIn(image, paper, box);
                    // Paper anywhere plus ink inside the box must make up the 240 * 60 = 14400
                    // pixels. Each inked pixel outside the box is in neither count and makes the
                    // sum one short.
                    EXPECT_EQ(image.Count(paper) + inside, image.Width() * image.Height())
                        << "ink outside the box " << box;
                    // Legible: a good share of the box nearer the ink than the paper, some of
                    // it the ink itself.
                    const auto inked = [&](Rgb pixel) {
                        const Rgb ink = AsRgb(scheme.ink);
                        // Green alone will do, as ink and paper are black and white. With black
                        // ink on white, a level of 100 counts as ink (100 < 155) and 128 does not
                        // (128 > 127).
                        return std::abs(pixel.g - ink.g) < std::abs(pixel.g - paper.g);
                    };
                    int dark = 0;
                    for (int y = box.y; y < box.y + box.height; ++y) {
                        for (int x = box.x; x < box.x + box.width; ++x) {
                            dark += inked(image.At(x, y));
                        }
                    }
                    // More than a tenth of the box: a box of 40 by 14 needs at least 57 such
                    // pixels.
                    EXPECT_GT(dark, box.width * box.height / 10);
                    EXPECT_GT(image.Count(AsRgb(scheme.ink), box), 0);
                    // The face's own box, the advance by its ascent and descent, holds nearly
                    // all: ink reaches out of it by a pixel at most, for each 14 of the size.
                    const int reach = size / 14;
                    EXPECT_GE(measured.left, -reach);
                    EXPECT_GE(measured.top, -face.Ascent() - reach);
                    EXPECT_LE(measured.left + measured.width, face.Advance(label) + reach);
                    EXPECT_LE(measured.top + measured.height, face.Descent() + reach);
                }
            }
        }
    }
    EXPECT_EQ(text->UsesRender(), GetParam().render);
    // Drawing requests have no replies, so their errors arrive on their own later. The round trip
    // in each Read has brought in those of the drawing before it.
    EXPECT_EQ(connection->Errors(), std::vector<int>());
}

TEST_P(XcbText, FaceMetricsHoldTheLine)
{
    for (const int size : pixelSizes) {
        SCOPED_TRACE(size);
        const TextFace& face = text->Face(size);
        // Compares addresses, not contents: asking again for a size must give the same object.
        EXPECT_EQ(&face, &text->Face(size)) << "opened once per size";
        // A face's box is about its size: ascent and descent together a little more.
        EXPECT_GE(face.Ascent() + face.Descent(), size);
        // At most 21 rows for 14 px and 42 for 28 px.
        EXPECT_LE(face.Ascent() + face.Descent(), size * 3 / 2);
        EXPECT_GT(face.Ascent(), face.Descent());
        EXPECT_GE(face.Height(), face.Ascent() + face.Descent());
        EXPECT_EQ(face.Advance(""), 0);
        EXPECT_GT(face.Advance("zorv2"), face.Advance("OK"));
    }
    // Twice the size should be about twice as wide. Asking for more than one and a half times
    // leaves room for rounding: if the smaller were 36 wide, the larger must be over 54.
    EXPECT_GT(text->Face(28).Advance("zorv2"), text->Face(14).Advance("zorv2") * 3 / 2);
}

TEST_P(XcbText, DifferentStringsDrawDifferently)
{
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        // The same letters, the same box: only the glyphs' order tells them apart.
        ASSERT_EQ(text->Face(14).Advance("OK"), text->Face(14).Advance("KO"));
        // With equal advances, a renderer that drew the right amount of ink but the wrong glyphs
        // would still be caught here, because the whole pictures are compared.
        const Image ok = Drawn(Kind::Pixmap, scheme, 14, "OK");
        const Image ko = Drawn(Kind::Pixmap, scheme, 14, "KO");
        EXPECT_NE(ok, ko);
        EXPECT_NE(ok, Drawn(Kind::Pixmap, scheme, 14, "zorv2"));
        // By now the glyphs have been used before, so this also shows that drawing from what the
        // renderer kept gives the same pixels as the first time.
        EXPECT_EQ(ok, Drawn(Kind::Pixmap, scheme, 14, "OK")) << "the same string, drawn again";
    }
}

TEST_P(XcbText, AntialiasingShadesWhereTheVisualHasThem)
{
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        // The face is asked, not the server, so this holds in the cases without RENDER too. A font
        // set to plain black and white would otherwise make the check for shades fail for the
        // wrong reason.
        ASSERT_TRUE(text->Face(14).Antialiased()) << "the font configuration turned it off";
        const Image image = Drawn(Kind::Window, scheme, 14, "zorv2 OK");
        // Starts from the colours that occur in the picture and takes out the two ends, which
        // leaves the shades. Without RENDER nothing may be left.
        std::set<Rgb> between = image.Colours();
        between.erase(AsRgb(scheme.ink));
        between.erase(AsRgb(scheme.paper));
        if (GetParam().shades) {
            EXPECT_GE(between.size(), 2u) << "no shades between ink and paper";
        } else {
            EXPECT_EQ(between, std::set<Rgb>());
        }
    }
}

// The same label is drawn with and without an underline, so that whatever differs between the two
// pictures is the underline.
TEST_P(XcbText, UnderlineSitsUnderItsLetter)
{
    // The key counts bytes, not letters, and equals the length of before: in the last case the
    // first letter takes two bytes, so the g is at 2. The string before gives the bar's left edge,
    // the letter its width.
    struct Case {
        const char* label;
        std::size_t key; // the byte its letter starts at
        const char* before;
        const char* letter;
    };
    const Case cases[] = {
        {"OK", 0, "", "O"},
        {"Exit", 1, "E", "x"},
        {"zorv2", 4, "zorv", "2"},
        {"\xC3\x85ge", 2, "\xC3\x85", "g"}, // after a two-byte letter, on a descender
    };
    for (const int size : pixelSizes) {
        for (const Scheme& scheme : schemes) {
            for (const Case& c : cases) {
                std::ostringstream where;
                where << size << " px, " << scheme.name << ", \"" << c.label << "\"";
                SCOPED_TRACE(where.str());
                const TextFace& face = text->Face(size);
                const int baseline = top + face.Ascent();
                const int left = penX + face.Advance(c.before);
                const int width = face.Advance(c.letter);
                const Image plain = Drawn(Kind::Pixmap, scheme, size, c.label);
                const Image underlined = Drawn(Kind::Pixmap, scheme, size, c.label, c.key);
                const Rgb ink = AsRgb(scheme.ink);
                // What the underline added: a box of full ink, the letter's width, below the
                // baseline and inside the face's box.
                int changedLeft = canvasWidth;
                // The edges start inside out, so the first differing pixel sets all four. If
                // nothing differs, this one stays at -1, which the assertion after the loops
                // catches.
                int changedRight = -1;
                int changedTop = canvasHeight;
                int changedBottom = -1;
                for (int y = 0; y < canvasHeight; ++y) {
                    for (int x = 0; x < canvasWidth; ++x) {
                        // Where the letter already has full ink the pictures agree, as a descender
                        // crossing the bar may. Taking the outermost differences bridges such
                        // gaps.
                        if (plain.At(x, y) != underlined.At(x, y)) {
                            changedLeft = std::min(changedLeft, x);
                            changedRight = std::max(changedRight, x);
                            changedTop = std::min(changedTop, y);
                            changedBottom = std::max(changedBottom, y);
                        }
                    }
                }
                ASSERT_GE(changedRight, 0) << "no underline";
                EXPECT_EQ(changedLeft, left);
                EXPECT_EQ(changedRight, left + width - 1);
                // Together with the next check this allows the rows from the baseline to baseline
                // + descent - 1.
                EXPECT_GT(changedTop, baseline - 1);
                EXPECT_LT(changedBottom, baseline + face.Descent());
                // Both edges are inclusive, hence the + 1: rows 25 to 26 make a bar 2 high.
                // Counting in the underlined picture takes in pixels the letter had inked already,
                // so the bar must be solid.
                const Rect bar{left, changedTop, width, changedBottom - changedTop + 1};
                EXPECT_EQ(underlined.Count(ink, bar), bar.width * bar.height);
            }
        }
    }
    EXPECT_EQ(connection->Errors(), std::vector<int>());
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each one
// unique, which binds the names in serverCases. A test is then called, for example,
// EachScreen/XcbText.FaceMetricsHoldTheLine/depth8.
INSTANTIATE_TEST_SUITE_P(EachScreen, XcbText, testing::ValuesIn(serverCases),
                         [](const auto& info) { return info.param.name; });

// Without RENDER the same letters show, inked where RENDER's coverage is half or more: the
// same string on two servers, one without the extension, black on white.
TEST(XcbTextWithoutRender, ShowsTheLettersRenderShows)
{
    // Each drawing has its own connection and renderer, so nothing is kept between labels. The
    // picture is returned as pixels already read, and the sheet, the renderer and the connection
    // then go in that order.
    const auto drawnOn = [](const VirtualDisplay& display, int size, const char* label) {
        Connection connection(display.Name());
        PrefetchTextExtension(connection);
        TextRenderer text(connection, AskTextFormats(connection));
        Sheet sheet(connection, connection.Screen(0), Kind::Pixmap, white, canvasWidth,
                    canvasHeight);
        {
            TextSurface surface(text, sheet.Target());
            const TextFace& face = text.Face(size);
            surface.Draw(face, penX, top + face.Ascent(), label, black);
        }
        return sheet.Read();
    };
    VirtualDisplay withRender({.windowManager = false});
    VirtualDisplay withoutRender({.windowManager = false, .render = false});
    for (const int size : pixelSizes) {
        for (const char* label : labels) {
            SCOPED_TRACE(std::to_string(size) + " px, \"" + label + "\"");
            const Image shaded = drawnOn(withRender, size, label);
            const Image plain = drawnOn(withoutRender, size, label);
            int inked = 0;
            int differing = 0;
            for (int y = 0; y < canvasHeight; ++y) {
                for (int x = 0; x < canvasWidth; ++x) {
                    const int shade = shaded.At(x, y).g;
                    const Rgb dot = plain.At(x, y);
                    ASSERT_TRUE(dot == AsRgb(black) || dot == AsRgb(white)) << "a shade";
                    // Rounding may tell either way about the middle.
                    if (std::abs(shade - 128) > 4) {
                        // Counts a pixel when the two servers disagree: a shade of 60 must be a
                        // black dot and one of 200 a white dot. Shades from 124 to 132 are left
                        // out by the condition above.
                        differing += (dot == AsRgb(black)) != (shade < 128);
                    }
                    inked += dot == AsRgb(black);
                }
            }
            // Two blank pictures would agree as well, so some ink is required.
            EXPECT_GT(inked, 0);
            EXPECT_EQ(differing, 0);
        }
    }
}

// Drawing text waits for nothing: every request it sends, glyphs uploaded, pictures and
// colours made, or without RENDER the masks and fills, goes out without a reply, read on the
// wire through a relay.
class XcbTextRequests : public testing::TestWithParam<bool> {};

TEST_P(XcbTextRequests, DrawingWaitsForNoReply)
{
    const bool render = GetParam();
    VirtualDisplay display({.windowManager = false, .render = render});
    // The client connects to the relay's name and the relay passes the traffic on, so its log
    // holds what was really sent, not what the code meant to send.
    XRelay relay(display.Name(), {});
    Connection connection(relay.Name());
    PrefetchTextExtension(connection);
    TextRenderer text(connection, AskTextFormats(connection));
    Sheet sheet(connection, connection.Screen(0), Kind::Window, white, canvasWidth, canvasHeight);
    connection.Sync(); // the start's replies are in, as they are once a window is shown
    // Marks the end of the log so far, so that the requests of the setup, some of which do wait
    // for replies, are not counted.
    const std::size_t before = relay.Requests().size();

    TextSurface surface(text, sheet.Target());
    // Two rounds, two sizes and two strings make 8 draws. The second round repeats the first,
    // which shows whether anything already sent goes out again.
    for (int round = 0; round < 2; ++round) {
        for (const int size : pixelSizes) {
            const TextFace& face = text.Face(size);
            // The underline's key is 3 because the E takes one byte and its combining accent two,
            // so the x starts at byte 3.
            surface.Draw(face, penX, top + face.Ascent(), "E\xCC\x81xit", black, 3);
            surface.Draw(face, penX, top + face.Ascent(), "zorv2", MakeColor(0, 0, 128));
        }
    }
    xcb_flush(connection);
    // Once this round trip is over, the drawing requests sent before it have passed through the
    // relay and any errors they caused have arrived.
    connection.Sync();

    const std::multiset<std::string> sent = SentWithoutReplies(relay, before);
    if (render) {
        // CompositeGlyphs32, AddGlyphs and FillRectangles: the text did go out, each string's
        // new glyphs in one upload, none drawn again went up again, and the underlines.
        EXPECT_EQ(sent.count("RENDER:25"), 8u);
        // Uploads come from the first round alone: 2 sizes times 2 strings. The underlines belong
        // to one string of the two, so they are 4 of the 8 draws.
        EXPECT_EQ(sent.count("RENDER:20"), 4u);
        EXPECT_EQ(sent.count("RENDER:26"), 4u);
    } else {
        // Without RENDER a mask is sent for each draw, in the second round too. The fills are one
        // for each of the 8 texts plus one for each of the 4 underlines, 12 in all.
        EXPECT_EQ(sent.count("PutImage"), 8u);
        EXPECT_EQ(sent.count("PolyFillRectangle"), 12u);
    }
    EXPECT_EQ(connection.Errors(), std::vector<int>());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRender, XcbTextRequests, testing::Bool(),
                         [](const auto& info) { return info.param ? "render" : "noRender"; });

} // namespace
