// The new X layer's text against today's, the toolkit's, on one server: the same line, the
// same advances and the same pixels for the programs' captions at the sizes the menus and
// labels come in (their 210 twips from 72 to 192 dpi), so the widgets keep their look and
// their layout when they move.

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/VirtualDisplay.h"
#include "platform/xcb/Text.h"

namespace {

using namespace e2e;

// The caption starts 6 pixels in, on row 34, which leaves 34 rows above the baseline and 14 from
// it downwards, room for the largest size, 28, with its descenders.
constexpr int width = 160;
constexpr int height = 48;
constexpr int penX = 6;
constexpr int baseline = 34;

const char* const captions[] = {"File",  "Exit",   "Clear",   "Brush", "Color", "About",
                                "Image", "Circle", "Crystal", "OK",    "zorv2"};
// 210 twips are 210/1440 of an inch: 10.5 pixels at 72 dpi, taken as 10, then 14 at 96, 21 at 144
// and 28 at 192.
constexpr int pixelSizes[] = {10, 12, 14, 21, 28};

// The green channel of each pixel of a 24-bit pixmap: black, white and the greys between.
std::vector<unsigned long> Pixels(Fl_Offscreen pixmap)
{
    // The area asked for must lie inside the pixmap or the server answers with an error, so this
    // works for pixmaps made by Cleared, which have exactly this size.
    XImage* image = XGetImage(fl_display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The shift binds tighter than the mask, so a grey 0x808080 gives 0x80. Pixels go in
            // row by row, in the same order for both pictures, so equal indexes mean equal places.
            pixels.push_back(XGetPixel(image, x, y) >> 8 & 0xFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// A new pixmap's contents are undefined, so it is filled before use. The caller owns the result
// and gives it back with fl_delete_offscreen.
Fl_Offscreen Cleared(Fl_Color paper)
{
    const Fl_Offscreen pixmap = fl_create_offscreen(width, height);
    fl_begin_offscreen(pixmap);
    fl_color(paper);
    fl_rectf(0, 0, width, height);
    fl_end_offscreen();
    return pixmap;
}

TEST(XcbTextAgainstToolkit, SameLinesAdvancesAndPixels)
{
    VirtualDisplay display({.windowManager = false});
    // The toolkit must be told the display's name before fl_open_display connects. It then has its
    // own Xlib connection, beside the xcb connection opened below to the same server.
    Fl::display(display.Name().c_str());
    fl_open_display();
    xcb_connection_t* connection = xcb_connect(display.Name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    PrefetchTextExtension(connection);
    {
        // The inner block ends the renderer before xcb_disconnect closes the connection it was
        // built on.
        TextRenderer text(connection, AskTextFormats(connection));
        const xcb_visualid_t visual =
            xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root_visual;
        for (const int size : pixelSizes) {
            const TextFace& face = text.Face(size);
            fl_font(FL_HELVETICA, size);
            SCOPED_TRACE(std::to_string(size) + " px");
            EXPECT_EQ(face.Height(), fl_height());
            EXPECT_EQ(face.Descent(), fl_descent());
            for (const char* caption : captions) {
                SCOPED_TRACE(caption);
                // fl_width returns a double, so it is cut to whole pixels before the comparison.
                EXPECT_EQ(face.Advance(caption), static_cast<int>(fl_width(caption)));
                for (const auto& [ink, paper] :
                     {std::pair(FL_BLACK, FL_WHITE), std::pair(FL_WHITE, FL_BLACK)}) {
                    const Fl_Offscreen toolkits = Cleared(paper);
                    fl_begin_offscreen(toolkits);
                    fl_color(ink);
                    fl_font(FL_HELVETICA, size);
                    fl_draw(caption, penX, baseline);
                    fl_end_offscreen();
                    const Fl_Offscreen ours = Cleared(paper);
                    // The pixmap was made and filled on the toolkit's connection. The server keeps
                    // no order between two connections, so without this wait the xcb drawing could
                    // arrive before the pixmap exists or before its fill.
                    XSync(fl_display, False);
                    {
                        TextSurface surface(text, {static_cast<xcb_drawable_t>(ours), visual});
                        const int level = ink == FL_BLACK ? 0 : 255;
                        surface.Draw(face, penX, baseline, caption, MakeColor(level, level, level));
                    }
                    // The same wait the other way round: requests on one connection are handled in
                    // order, so once this reply is here the drawing is done and Xlib can read it.
                    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection),
                                                        nullptr));
                    const std::vector<unsigned long> expected = Pixels(toolkits);
                    const std::vector<unsigned long> drawn = Pixels(ours);
                    int differing = 0;
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        differing += drawn[i] != expected[i];
                    }
                    EXPECT_EQ(differing, 0)
                        << (ink == FL_BLACK ? "black on white" : "white on black");
                    // Not two blank pictures.
                    const unsigned long blank = paper == FL_WHITE ? 255 : 0;
                    // More than one inked pixel per pixel of size is asked for, so at 14 px at
                    // least 15 of the 7680 must differ from the paper.
                    EXPECT_GT(std::count_if(expected.begin(), expected.end(),
                                            [&](unsigned long level) { return level != blank; }),
                              size);
                    fl_delete_offscreen(toolkits);
                    fl_delete_offscreen(ours);
                }
            }
        }
    }
    xcb_disconnect(connection);
}

} // namespace
