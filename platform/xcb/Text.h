#pragma once

// Text: the layer's own widgets' letters (menu bar, dropdowns, labels, the OK button) on an
// xcb connection. It owns the faces, found by fontconfig and rasterised by FreeType, one per
// pixel size; their metrics and the advance of a string; and drawing a string at a baseline
// in a colour onto a window or pixmap of any screen: each glyph uploaded once to a RENDER
// glyph set and drawn with CompositeGlyphs from a solid source, antialiased where the
// drawable's visual has a picture format, with a plain fallback where RENDER is missing.
//
// It waits for no reply of its own. What it needs of the server (the extension's presence,
// then RENDER's version and picture formats, asked together) is asked by the caller among the
// start's requests and taken once, at the first drawing, by when it is in:
//
//     PrefetchTextExtension(connection);                 // with the start's first batch
//     ...                                                // the start's extensions are in
//     TextRenderer text(connection, AskTextFormats(connection));
//     const TextFace& face = text.Face(14);
//     TextSurface label(text, {window, visual});
//     label.Draw(face, 4, 4 + face.Ascent(), "Exit", MakeColor(0, 0, 0), 1); // "E&xit"

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "common/window/Color.h"

// Sends the extension's QueryExtension without waiting: its answer comes with the start's
// other replies, and libxcb keeps it for AskTextFormats.
void PrefetchTextExtension(xcb_connection_t* connection);

// The requests asked for the text, not yet answered.
struct TextFormatsQuery {
    bool renderPresent = false;
    xcb_render_query_version_cookie_t version{};
    xcb_render_query_pict_formats_cookie_t formats{};
};

// Reads the extension's presence (prefetched, so its answer is in once the start's first
// replies are) and asks RENDER's version and picture formats, without waiting for them.
TextFormatsQuery AskTextFormats(xcb_connection_t* connection);

class TextRenderer;

// Where a string lies from its pen at the baseline (y grows downwards): its advance by the
// face's ascent and descent, grown where a glyph's ink reaches out of it (an accented
// capital above the ascent, a slanted stroke past the advance). All its ink is inside.
struct TextBox {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const TextBox&) const = default;
};

// A face at one pixel size. Metrics in whole pixels: ink of the face's letters lies within
// ascent above the baseline and descent below it.
class TextFace {
public:
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    int PixelSize() const { return pixelSize_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // From one baseline to the next.
    int Height() const { return height_; }
    // The pen's move over the string, in pixels: the width of its box.
    int Advance(std::string_view utf8) const;
    TextBox Measure(std::string_view utf8) const;
    // Whether its glyphs are drawn with shades of coverage (the font configuration's choice).
    bool Antialiased() const { return antialiased_; }

private:
    friend class TextRenderer;
    friend class TextSurface;
    struct Glyph;
    struct Fonts;

    TextFace(TextRenderer& renderer, int pixelSize);
    // Rasterised on first use; the cache is the face's own, whatever its users hold.
    Glyph& GlyphOf(char32_t character) const;

    TextRenderer& renderer_;
    int pixelSize_;
    int ascent_ = 0;
    int descent_ = 0;
    int height_ = 0;
    int underlineOffset_ = 1; // below the baseline, to the underline's top
    int underlineThickness_ = 1;
    bool antialiased_ = true;
    std::unique_ptr<Fonts> fonts_;
    mutable std::map<char32_t, std::unique_ptr<Glyph>> glyphs_;
    mutable xcb_render_glyphset_t glyphSet_ = 0; // made with the first glyph drawn
};

// The text of one connection: its faces, what the server offers for drawing them, and the
// solid colours drawn with.
class TextRenderer {
public:
    TextRenderer(xcb_connection_t* connection, TextFormatsQuery query);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The face of the layer's text ("sans", as the font configuration resolves it) at this
    // pixel size, opened on first use and kept. The size is the caller's: the controls' text
    // in twips at the resolution (Xft.dpi where the desktop sets it, else the server's).
    const TextFace& Face(int pixelSize);
    // Whether text goes through RENDER, once the answer is taken (at the first drawing).
    bool UsesRender();

private:
    friend class TextFace;
    friend class TextSurface;
    struct Library;

    void TakeFormats();
    std::optional<xcb_render_pictformat_t> FormatOfVisual(xcb_visualid_t visual) const;
    xcb_render_picture_t SolidFill(Color color);

    xcb_connection_t* connection_;
    TextFormatsQuery query_;
    bool formatsTaken_ = false;
    bool render_ = false;
    xcb_render_query_pict_formats_reply_t* formats_ = nullptr;
    xcb_render_pictformat_t glyphFormat_ = 0; // A8
    std::unique_ptr<Library> library_;
    std::map<int, std::unique_ptr<TextFace>> faces_;
    std::map<std::uint32_t, xcb_render_picture_t> solidFills_;
};

// Where text is drawn: a window, or a pixmap of the depth of the visual it is shown with.
struct TextTarget {
    xcb_drawable_t drawable;
    xcb_visualid_t visual;
};

// Text drawn onto one drawable, for as long as it lives: its picture (or, without RENDER,
// its graphics context) made at the first drawing and freed with it, so it goes before its
// drawable does.
class TextSurface {
public:
    TextSurface(TextRenderer& renderer, TextTarget target);
    ~TextSurface();
    TextSurface(const TextSurface&) = delete;
    TextSurface& operator=(const TextSurface&) = delete;

    // The string with its pen starting at (x, baseline). `underlined`: the byte offset of a
    // character of the string (its access key) that gets a box under it, the width of its
    // advance, inside the face's descent.
    void Draw(const TextFace& face, int x, int baseline, std::string_view utf8, Color color,
              std::optional<std::size_t> underlined = std::nullopt);

private:
    void Prepare();
    void DrawPlain(const TextFace& face, int x, int baseline, std::string_view utf8, Color color,
                   std::optional<xcb_rectangle_t> underline);
    std::uint32_t PlainPixel(Color color) const;

    TextRenderer& renderer_;
    TextTarget target_;
    bool prepared_ = false;
    xcb_render_picture_t picture_ = 0;
    xcb_gcontext_t gc_ = 0;       // the plain fallback's
    xcb_gcontext_t bitmapGc_ = 0; // writes its one-bit masks
    const xcb_visualtype_t* visual_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    std::uint8_t depth_ = 0;
};
