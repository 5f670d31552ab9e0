/*
 * Turns UTF-8 strings into pixels on X drawables: fontconfig picks a font file, FreeType
 * rasterises each character once into a per-face cache, and the drawing code sends the result to
 * the server. TextSurface::Draw sets up its drawable on the first call, then either uploads new
 * glyphs to the face's glyph set and composites them by id, or hands over to a one-bit mask drawn
 * with core requests. Surfaces share the renderer's connection, faces, picture formats and solid
 * fills, so the renderer has to outlive them. The format replies are collected once, when the
 * first surface prepares itself.
 */
#include "platform/xcb/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xcb/Utf8.h"

namespace {

// The family the layer's text has always had: the font configuration's sans-serif face.
constexpr const char* textFamily = "sans";

// Solid fills came with RENDER 0.10.
constexpr std::uint32_t renderMajor = 0;
// The server answers with a version no higher than the one announced here, so this must not drop
// below solidFillMinor or the check in TakeFormats would fail everywhere.
constexpr std::uint32_t renderMinor = 11;
constexpr std::uint32_t solidFillMinor = 10;

// A run of glyphs in CompositeGlyphs carries its count in one byte.
constexpr std::size_t glyphsPerRun = 254;
// A count of 255 would announce a change of glyph set instead of a run, which is why a run stops
// at 254. The move is relative to where the previous run left the pen.
struct RunHead {
    std::uint8_t count;
    std::uint8_t pad[3];
    std::int16_t moveX;
    std::int16_t moveY;
};
// The head is copied byte for byte into the request, so any padding from the compiler would shift
// every glyph id after it.
static_assert(sizeof(RunHead) == 8);

// FreeType lengths are in 64ths of a pixel: 64 gives 1 and 65 gives 2.
int CeilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }
// To the nearest pixel, halves going up: 95 gives 1 and 96 gives 2.
int RoundPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 255 becomes exactly 0xFFFF.
// Alpha is full, so the premultiplied channels RENDER expects are the plain ones.
xcb_render_color_t RenderColor(Color color)
{
    return {static_cast<std::uint16_t>(color.red * 257),
            static_cast<std::uint16_t>(color.green * 257),
            static_cast<std::uint16_t>(color.blue * 257), 0xFFFF};
}

// With channels up to 255 each colour gets its own key: 0x12, 0x34, 0x56 gives 0x123456.
std::uint32_t ColorKey(Color color)
{
    return static_cast<std::uint32_t>(color.red) << 16 |
           static_cast<std::uint32_t>(color.green) << 8 | color.blue;
}

// All eight bits must be alpha, because Draw uploads coverage as one byte a pixel.
bool IsA8(const xcb_render_pictforminfo_t& format)
{
    return format.type == XCB_RENDER_PICT_TYPE_DIRECT && format.depth == 8 &&
           format.direct.alpha_mask == 0xFF && format.direct.alpha_shift == 0 &&
           format.direct.red_mask == 0 && format.direct.green_mask == 0 &&
           format.direct.blue_mask == 0;
}

// The channel's value in a visual's mask, from 8 bits.
std::uint32_t Scaled(std::uint8_t value, std::uint32_t mask)
{
    // Without a set bit the search for the mask's lowest one below would never end.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    // For the mask 0xF800 the shift is 11 and top is 31. A value of 128 gives (128 * 31 + 127) /
    // 255 = 16, placed as 0x8000; 255 gives the full 31.
    const std::uint32_t top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}

} // namespace

void PrefetchTextExtension(xcb_connection_t* connection)
{
    xcb_prefetch_extension_data(connection, &xcb_render_id);
}

TextFormatsQuery AskTextFormats(xcb_connection_t* connection)
{
    TextFormatsQuery query;
    // The reply belongs to xcb's own cache and is not freed here. If the prefetched answer is not
    // in yet, this call waits for it.
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
    query.renderPresent = render && render->present;
    // xcb shuts the connection down when a request of an absent extension is sent, so neither may
    // go out without this check.
    if (query.renderPresent) {
        query.version = xcb_render_query_version(connection, renderMajor, renderMinor);
        query.formats = xcb_render_query_pict_formats(connection);
    }
    return query;
}

// One FreeType library for the renderer's faces.
struct TextRenderer::Library {
    FT_Library freetype = nullptr;

    Library()
    {
        // When a constructor throws, its destructor does not run, so FT_Done_FreeType is never
        // called on a library that failed to start.
        if (FT_Init_FreeType(&freetype) != 0) {
            throw std::runtime_error("the font rasteriser cannot start");
        }
    }
    // This also destroys faces still open in the library, so each Fonts has to be gone before it.
    ~Library() { FT_Done_FreeType(freetype); }
};

// Held by TextFace through a unique_ptr, so a face already opened is closed even if the TextFace
// constructor throws later.
struct TextFace::Fonts {
    FT_Face face = nullptr;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;

    ~Fonts()
    {
        if (face) {
            FT_Done_Face(face);
        }
    }
};

// A glyph as rasterised: its coverage, one byte a pixel (0 or 255 where not antialiased),
// and where it lies from the pen.
struct TextFace::Glyph {
    // Already rounded to whole pixels, so the width of a string is the plain sum of its advances.
    int advance = 0;
    int left = 0; // from the pen to the image's left column
    int top = 0;  // from the baseline up to the image's top row
    int width = 0;
    int height = 0;
    // Rows from the top down, exactly width bytes each; the padding the server wants is added at
    // upload.
    std::vector<std::uint8_t> coverage;
    // Refers to the face's one glyph set, so a glyph sent for one surface is not sent again for
    // another.
    bool uploaded = false;
};

// Matches the family and size, opens the file found, then turns the match's rendering settings
// into FreeType flags and its scaled metrics into whole pixels. Throws std::runtime_error when
// nothing matches or the file cannot be opened.
TextFace::TextFace(TextRenderer& renderer, int pixelSize)
    : renderer_(renderer), pixelSize_(pixelSize), fonts_(std::make_unique<Fonts>())
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(textFamily));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    // Both substitutions must come before the match: the configuration's rules first, then
    // defaults for whatever they left unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        if (match) {
            FcPatternDestroy(match);
        }
        throw std::runtime_error("no font is installed for the family \"sans\"");
    }
    // The face's number within a file that holds several. Here and below, a property the match
    // lacks leaves the initial value in place.
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // The size is read back because the configuration may have changed it from the one asked for.
    double size = pixelSize;
    FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &size);
    FcBool antialias = FcTrue;
    FcPatternGetBool(match, FC_ANTIALIAS, 0, &antialias);
    FcBool hinting = FcTrue;
    FcPatternGetBool(match, FC_HINTING, 0, &hinting);
    FcBool autohint = FcFalse;
    FcPatternGetBool(match, FC_AUTOHINT, 0, &autohint);
    int hintStyle = FC_HINT_SLIGHT;
    FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
    // The file name points into the match, so it is copied before the match is destroyed.
    const std::string path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);

    // A reference, so that FT_New_Face stores the handle where ~Fonts will close it.
    FT_Face& face = fonts_->face;
    if (FT_New_Face(renderer.library_->freetype, path.c_str(), index, &face) != 0) {
        face = nullptr;
        throw std::runtime_error("cannot open the font " + path);
    }
    if (FT_IS_SCALABLE(face)) {
        // At 72 dots an inch a point is a pixel, so 14 pixels is passed as 14 * 64 = 896. The zero
        // width means the same as the height.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
    } else if (face->num_fixed_sizes > 0) {
        // A bitmap font: the size nearest the one asked for.
        int nearest = 0;
        // y_ppem is in 64ths too. Asked for 13 with sizes 12 and 16, the distances are 64 and 192,
        // so 12 wins; a tie keeps the earlier size.
        for (int i = 1; i < face->num_fixed_sizes; ++i) {
            if (std::abs(face->available_sizes[i].y_ppem - size * 64) <
                std::abs(face->available_sizes[nearest].y_ppem - size * 64)) {
                nearest = i;
            }
        }
        FT_Select_Size(face, nearest);
    }

    antialiased_ = antialias;
    FT_Int32 flags = FT_LOAD_DEFAULT;
    // The order decides: no hinting beats everything, then one-bit rendering takes its own target
    // whatever the style. Antialiased text with a medium or full style keeps FreeType's default
    // target.
    if (!hinting || hintStyle == FC_HINT_NONE) {
        flags |= FT_LOAD_NO_HINTING;
    } else if (!antialias) {
        flags |= FT_LOAD_TARGET_MONO;
    } else if (hintStyle == FC_HINT_SLIGHT) {
        flags |= FT_LOAD_TARGET_LIGHT;
    }
    if (autohint) {
        flags |= FT_LOAD_FORCE_AUTOHINT;
    }
    fonts_->loadFlags = flags;
    fonts_->renderMode = antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;

    // Only meaningful once a size has been set above. The descender is negative below the
    // baseline, so its sign is turned: -205 becomes a descent of 4.
    const FT_Size_Metrics& metrics = face->size->metrics;
    ascent_ = CeilPixels(metrics.ascender);
    descent_ = CeilPixels(-metrics.descender);
    // Never less than ascent and descent together, so the boxes of successive lines do not
    // overlap.
    height_ = std::max(CeilPixels(metrics.height), ascent_ + descent_);
    if (FT_IS_SCALABLE(face)) {
        // Scales the font's design units to 64ths of a pixel.
        const FT_Pos position = FT_MulFix(face->underline_position, metrics.y_scale);
        const FT_Pos thickness = FT_MulFix(face->underline_thickness, metrics.y_scale);
        underlineThickness_ = std::max(1, RoundPixels(thickness));
        // FreeType gives the middle of the underline, negative below the baseline, so half the
        // thickness is taken off to reach its top. Position -150 and thickness 64 give 118, which
        // rounds to 2 pixels.
        underlineOffset_ = std::max(1, RoundPixels(-position - thickness / 2));
    }
    // Kept inside the face's box, where a label's own space is.
    underlineThickness_ = std::min(underlineThickness_, std::max(1, descent_ - 1));
    // With a descent of 4 and a thickness of 2 the offset is at most 2, which fills the last two
    // rows of the descent. With a descent of 1 it becomes 0, directly at the baseline.
    underlineOffset_ = std::min(underlineOffset_, std::max(0, descent_ - underlineThickness_));
}

TextFace::~TextFace()
{
    // Zero when the face was never drawn through RENDER. Freeing it needs the renderer's
    // connection, so a face must go before that.
    if (glyphSet_) {
        xcb_render_free_glyph_set(renderer_.connection_, glyphSet_);
    }
}

// Const to callers, yet it fills the mutable cache, and Draw marks uploads through the reference.
// The reference holds as long as the face, since entries are never removed. A character the font
// lacks maps to index 0, the font's missing-glyph shape.
TextFace::Glyph& TextFace::GlyphOf(char32_t character) const
{
    // Creates an empty entry for a new character. It is filled before loading, so a glyph that
    // fails to load is remembered as blank and not tried again.
    std::unique_ptr<Glyph>& known = glyphs_[character];
    if (known) {
        return *known;
    }
    known = std::make_unique<Glyph>();
    Glyph& glyph = *known;
    FT_Face face = fonts_->face;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, fonts_->loadFlags) != 0) {
        return glyph; // nothing to draw, no room taken
    }
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = RoundPixels(slot->advance.x);
    // A glyph that is already a bitmap needs no rendering. If rendering fails, the advance is kept
    // and the size stays zero, so the pen still moves.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, fonts_->renderMode) != 0) {
        return glyph;
    }
    // The slot is overwritten by the next load, so the pixels are copied out.
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
        // The pitch is the distance in bytes between rows and can be more than a row's pixels
        // need.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            std::uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // The leftmost pixel is the byte's highest bit: x = 10 is bit 5 of the second
                // byte.
                value = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                // Stretches the bitmap's own grey levels to 0..255: with 256 levels nothing
                // changes, with 16 a 5 becomes 85. Pixels of any other mode stay 0.
                value = static_cast<std::uint8_t>(row[x] * 255 / std::max(1, bitmap.num_grays - 1));
            }
            glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] = value;
        }
    }
    return glyph;
}

int TextFace::Advance(std::string_view utf8) const
{
    // Sums the same rounded advances that move the pen in Draw and DrawPlain, so the result agrees
    // with what is drawn. No kerning is applied.
    int advance = 0;
    ForEachCharacter(
        utf8, [&](char32_t character, std::size_t) { advance += GlyphOf(character).advance; });
    return advance;
}

TextBox TextFace::Measure(std::string_view utf8) const
{
    // Starts from the baseline box and only grows it, so an empty string gives zero width and the
    // full ascent plus descent. With an ascent of 13, a glyph whose top is 15 moves the box's top
    // to -15.
    int left = 0;
    int right = 0;
    int top = -ascent_;
    int bottom = descent_;
    int pen = 0;
    ForEachCharacter(utf8, [&](char32_t character, std::size_t) {
        const Glyph& glyph = GlyphOf(character);
        if (glyph.width > 0 && glyph.height > 0) {
            left = std::min(left, pen + glyph.left);
            right = std::max(right, pen + glyph.left + glyph.width);
            top = std::min(top, -glyph.top);
            bottom = std::max(bottom, glyph.height - glyph.top);
        }
        pen += glyph.advance;
    });
    // The final pen position counts as well, so trailing spaces are part of the width.
    right = std::max(right, pen);
    return {left, top, right - left, bottom - top};
}

TextRenderer::TextRenderer(xcb_connection_t* connection, TextFormatsQuery query)
    : connection_(connection), query_(query), library_(std::make_unique<Library>())
{
}

TextRenderer::~TextRenderer()
{
    // The faces go first: they free their glyph sets over the connection and close fonts that
    // belong to library_.
    faces_.clear();
    for (const auto& [key, picture] : solidFills_) {
        xcb_render_free_picture(connection_, picture);
    }
    std::free(formats_);
}

const TextFace& TextRenderer::Face(int pixelSize)
{
    // If opening the face throws, the entry stays null and the next call tries again.
    std::unique_ptr<TextFace>& face = faces_[pixelSize];
    if (!face) {
        // The constructor is private to friends, which std::make_unique is not.
        face.reset(new TextFace(*this, pixelSize));
    }
    return *face;
}

bool TextRenderer::UsesRender()
{
    TakeFormats();
    return render_;
}

// May wait for the replies on its first call. The flag is set before anything else because a
// cookie can be redeemed only once.
void TextRenderer::TakeFormats()
{
    if (formatsTaken_) {
        return;
    }
    formatsTaken_ = true;
    if (!query_.renderPresent) {
        return;
    }
    xcb_render_query_version_reply_t* version =
        xcb_render_query_version_reply(connection_, query_.version, nullptr);
    // Collected even if the version turns out too old, so the reply does not linger in xcb's
    // queue. It is kept for FormatOfVisual until the destructor.
    formats_ = xcb_render_query_pict_formats_reply(connection_, query_.formats, nullptr);
    const bool solidFills =
        version && (version->major_version > 0 || version->minor_version >= solidFillMinor);
    std::free(version);
    if (!formats_ || !solidFills) {
        return;
    }
    // The first A8 format is enough. render_ is set nowhere else, so when it is true glyphFormat_
    // is valid.
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats_); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        if (IsA8(*it.data)) {
            glyphFormat_ = it.data->id;
            render_ = true;
            return;
        }
    }
}

// Reads the reply TakeFormats stored, so that must have run before. An empty result, for a visual
// RENDER has no format for, sends the surface to the plain fallback.
std::optional<xcb_render_pictformat_t> TextRenderer::FormatOfVisual(xcb_visualid_t visual) const
{
    if (!formats_) {
        return std::nullopt;
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats_); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto v = xcb_render_pictdepth_visuals_iterator(depth.data); v.rem;
                 xcb_render_pictvisual_next(&v)) {
                if (v.data->visual == visual) {
                    return v.data->format;
                }
            }
        }
    }
    return std::nullopt;
}

xcb_render_picture_t TextRenderer::SolidFill(Color color)
{
    // One picture for each colour, kept until the renderer goes, so callers must not free it. Zero
    // marks one not yet made.
    xcb_render_picture_t& fill = solidFills_[ColorKey(color)];
    if (!fill) {
        fill = xcb_generate_id(connection_);
        xcb_render_create_solid_fill(connection_, fill, RenderColor(color));
    }
    return fill;
}

TextSurface::TextSurface(TextRenderer& renderer, TextTarget target)
    : renderer_(renderer), target_(target)
{
}

TextSurface::~TextSurface()
{
    xcb_connection_t* connection = renderer_.connection_;
    // Prepare makes either the picture or gc_, and bitmapGc_ appears only beside gc_. Zero means
    // there is nothing to free.
    if (picture_) {
        xcb_render_free_picture(connection, picture_);
    }
    if (gc_) {
        xcb_free_gc(connection, gc_);
    }
    if (bitmapGc_) {
        xcb_free_gc(connection, bitmapGc_);
    }
}

void TextSurface::Prepare()
{
    if (prepared_) {
        return;
    }
    // Set before the search, so a visual that is not found is not looked for again on each Draw.
    prepared_ = true;
    xcb_connection_t* connection = renderer_.connection_;
    // The break leaves only the innermost loop; the checks on visual_ stop the outer two.
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem && !visual_;
         xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem && !visual_;
             xcb_depth_next(&depth)) {
            for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == target_.visual) {
                    // These point into the connection's setup data, which xcb owns and keeps while
                    // the connection lives.
                    visual_ = v.data;
                    screen_ = screen.data;
                    depth_ = depth.data->depth;
                    break;
                }
            }
        }
    }
    if (!visual_) {
        return; // no visual of this display's: nothing can be drawn
    }
    // UsesRender has to come first, as it takes the reply that FormatOfVisual searches.
    const std::optional<xcb_render_pictformat_t> format =
        renderer_.UsesRender() ? renderer_.FormatOfVisual(target_.visual) : std::nullopt;
    if (format) {
        picture_ = xcb_generate_id(connection);
        xcb_render_create_picture(connection, picture_, target_.drawable, *format, 0, nullptr);
        return;
    }
    gc_ = xcb_generate_id(connection);
    // Keeps requests through this context from adding exposure events to the application's queue.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc_, target_.drawable, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

void TextSurface::Draw(const TextFace& face, int x, int baseline, std::string_view utf8,
                       Color color, std::optional<std::size_t> underlined)
{
    Prepare();
    if (!picture_ && !gc_) {
        return;
    }
    // Decoded once, with the underline's place found on the way; the upload and the glyph runs
    // below both work from this list.
    std::vector<char32_t> characters;
    std::optional<xcb_rectangle_t> underline;
    int pen = x;
    ForEachCharacter(utf8, [&](char32_t character, std::size_t at) {
        const int advance = face.GlyphOf(character).advance;
        // An offset that matches no character's start underlines nothing, and a character without
        // an advance would give an empty box.
        if (underlined == at && advance > 0) {
            underline = xcb_rectangle_t{static_cast<std::int16_t>(pen),
                                        static_cast<std::int16_t>(baseline + face.underlineOffset_),
                                        static_cast<std::uint16_t>(advance),
                                        static_cast<std::uint16_t>(face.underlineThickness_)};
        }
        characters.push_back(character);
        pen += advance;
    });
    if (!picture_) {
        DrawPlain(face, x, baseline, utf8, color, underline);
        return;
    }

    xcb_connection_t* connection = renderer_.connection_;
    // Belongs to the face, not to this surface, so later surfaces find its glyphs already there.
    if (!face.glyphSet_) {
        face.glyphSet_ = xcb_generate_id(connection);
        xcb_render_create_glyph_set(connection, face.glyphSet_, renderer_.glyphFormat_);
    }
    // The glyphs new to the set go up together, each once; a glyph's id is its character.
    std::vector<std::uint32_t> ids;
    std::vector<xcb_render_glyphinfo_t> infos;
    std::vector<std::uint8_t> data;
    const auto send = [&] {
        if (!ids.empty()) {
            xcb_render_add_glyphs(connection, face.glyphSet_,
                                  static_cast<std::uint32_t>(ids.size()), ids.data(), infos.data(),
                                  static_cast<std::uint32_t>(data.size()), data.data());
        }
        ids.clear();
        infos.clear();
        data.clear();
    };
    // Under the setup's own request limit, where no BIG-REQUESTS answer is needed.
    const std::size_t limit =
        std::size_t{xcb_get_setup(connection)->maximum_request_length} * 4 - 64;
    // The setup counts the limit in units of four bytes, so 65535 allows 262076 after the 64 bytes
    // kept back for the request's own fields.
    for (const char32_t character : characters) {
        TextFace::Glyph& glyph = face.GlyphOf(character);
        if (glyph.uploaded) {
            continue;
        }
        // Marked at once, so a character repeated in the same string is queued only once.
        glyph.uploaded = true;
        // RENDER wants the rows of A8 glyphs padded to four bytes: a width of 5 takes 8, a width
        // of 8 stays 8.
        const std::size_t stride = (static_cast<std::size_t>(glyph.width) + 3) & ~std::size_t{3};
        const std::size_t size = stride * glyph.height;
        // Besides its pixels each glyph costs 16 bytes, four for the id and twelve for its
        // metrics. What is queued goes out first if this glyph would overflow the request.
        if (data.size() + size + (ids.size() + 1) * 16 > limit) {
            send();
        }
        ids.push_back(character);
        // RENDER wants the pen's place measured from the image's top left corner, hence the turned
        // sign on left but not on top. The advance given here is what moves the server's pen.
        infos.push_back(
            {static_cast<std::uint16_t>(glyph.width), static_cast<std::uint16_t>(glyph.height),
             static_cast<std::int16_t>(-glyph.left), static_cast<std::int16_t>(glyph.top),
             static_cast<std::int16_t>(glyph.advance), 0});
        for (int row = 0; row < glyph.height; ++row) {
            const auto begin =
                glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width;
            data.insert(data.end(), begin, begin + glyph.width);
            data.insert(data.end(), stride - static_cast<std::size_t>(glyph.width), 0);
        }
    }
    // The remaining glyphs must reach the server before the request below names them.
    send();

    // Runs of glyphs, the first moved to the pen's start; each glyph moves the pen on.
    std::vector<std::uint8_t> commands;
    // 300 characters make runs of 254 and 46. The second has a move of zero, because the server's
    // pen is already where the first run ended.
    for (std::size_t start = 0; start < characters.size(); start += glyphsPerRun) {
        const std::size_t count = std::min(glyphsPerRun, characters.size() - start);
        // The run's head as the protocol lays it out: count, three pad bytes, the move.
        const RunHead run{static_cast<std::uint8_t>(count),
                          {},
                          static_cast<std::int16_t>(start == 0 ? x : 0),
                          static_cast<std::int16_t>(start == 0 ? baseline : 0)};
        // Head and ids go out in the machine's own byte order, which is the order an xcb client
        // announces to the server.
        const auto* head = reinterpret_cast<const std::uint8_t*>(&run);
        commands.insert(commands.end(), head, head + sizeof run);
        for (std::size_t i = start; i < start + count; ++i) {
            const std::uint32_t id = characters[i];
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&id);
            commands.insert(commands.end(), bytes, bytes + sizeof id);
        }
    }
    const xcb_render_picture_t source = renderer_.SolidFill(color);
    if (!commands.empty()) {
        // Giving a mask format makes the server gather the whole string into one mask first, so
        // overlapping glyph edges are not blended onto the drawable twice.
        xcb_render_composite_glyphs_32(
            connection, XCB_RENDER_PICT_OP_OVER, source, picture_, renderer_.glyphFormat_,
            face.glyphSet_, 0, 0, static_cast<std::uint32_t>(commands.size()), commands.data());
    }
    if (underline) {
        xcb_render_fill_rectangles(connection, XCB_RENDER_PICT_OP_OVER, picture_,
                                   RenderColor(color), 1, &*underline);
    }
}

std::uint32_t TextSurface::PlainPixel(Color color) const
{
    // In these classes a pixel is built from the channel masks, so no colour has to be allocated.
    if (visual_->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
        visual_->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
        return Scaled(color.red, visual_->red_mask) | Scaled(color.green, visual_->green_mask) |
               Scaled(color.blue, visual_->blue_mask);
    }
    // A colour map's other cells would each cost a reply: the screen's black or white,
    // whichever is nearer, keeps the text legible on its background.
    const int luminance = (299 * color.red + 587 * color.green + 114 * color.blue) / 1000;
    // The weights add up to 1000, so white gives 255. Pure yellow gives 225 and becomes white,
    // pure blue gives 29 and becomes black.
    return luminance >= 128 ? screen_->white_pixel : screen_->black_pixel;
}

// Without RENDER (a server without it, or a connection it is hidden from) the string's glyphs
// are drawn as a one-bit mask, coverage of half or more inked, through the core protocol's
// clip mask: the same face and metrics, with no shades.
void TextSurface::DrawPlain(const TextFace& face, int x, int baseline, std::string_view utf8,
                            Color color, std::optional<xcb_rectangle_t> underline)
{
    // Works in two passes over the string: the first finds the box around the ink, the second sets
    // the bits of a mask of that size.
    xcb_connection_t* connection = renderer_.connection_;
    // The ink's box.
    int left = x;
    int right = x;
    int top = baseline;
    int bottom = baseline;
    int pen = x;
    bool inked = false;
    ForEachCharacter(utf8, [&](char32_t character, std::size_t) {
        const TextFace::Glyph& glyph = face.GlyphOf(character);
        if (glyph.width > 0 && glyph.height > 0) {
            const int glyphLeft = pen + glyph.left;
            // The first inked glyph sets the box outright. Taking the minimum with the starting
            // values would stretch it back to the pen's origin.
            left = inked ? std::min(left, glyphLeft) : glyphLeft;
            right = inked ? std::max(right, glyphLeft + glyph.width) : glyphLeft + glyph.width;
            top = inked ? std::min(top, baseline - glyph.top) : baseline - glyph.top;
            bottom = inked ? std::max(bottom, baseline - glyph.top + glyph.height)
                           : baseline - glyph.top + glyph.height;
            inked = true;
        }
        pen += glyph.advance;
    });

    const std::uint32_t pixel = PlainPixel(color);
    if (inked) {
        const int width = right - left;
        const int height = bottom - top;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int pad = setup->bitmap_format_scanline_pad;
        const int unit = setup->bitmap_format_scanline_unit;
        // Rows are padded to the server's unit, counted in bits: a width of 37 with a pad of 32
        // gives 64 bits, or 8 bytes.
        const std::size_t stride = static_cast<std::size_t>((width + pad - 1) / pad * pad / 8);
        std::vector<std::uint8_t> bits(stride * height, 0);
        const bool lsbBits = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
        const bool lsbBytes = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        const auto set = [&](int column, int row) {
            // The bit's place in its scanline unit, then the unit's bytes in the server's order.
            const int inUnit = column % unit;
            // For column 37 with 32-bit units and the highest bit leftmost, inUnit is 5 and
            // significance 26. That is bit 2 of the unit's byte 3 when low bytes come first, or of
            // byte 0 when high bytes do, so byte 7 or 4 of the row.
            const int significance = lsbBits ? inUnit : unit - 1 - inUnit;
            const int byteInUnit = lsbBytes ? significance / 8 : unit / 8 - 1 - significance / 8;
            const std::size_t byte =
                static_cast<std::size_t>(row) * stride +
                static_cast<std::size_t>(column / unit * (unit / 8) + byteInUnit);
            bits[byte] |= static_cast<std::uint8_t>(1u << (significance % 8));
        };
        // The second pass must move the pen exactly as the first did; then each bit falls inside
        // the box and so inside the buffer.
        pen = x;
        ForEachCharacter(utf8, [&](char32_t character, std::size_t) {
            const TextFace::Glyph& glyph = face.GlyphOf(character);
            for (int row = 0; row < glyph.height; ++row) {
                for (int column = 0; column < glyph.width; ++column) {
                    if (glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column] >=
                        128) {
                        set(pen + glyph.left + column - left, baseline - glyph.top + row - top);
                    }
                }
            }
            pen += glyph.advance;
        });

        const xcb_pixmap_t mask = xcb_generate_id(connection);
        xcb_create_pixmap(connection, 1, mask, target_.drawable, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height));
        // A context works with any drawable of the same root and depth, so the one made for the
        // first mask serves later masks too.
        if (!bitmapGc_) {
            bitmapGc_ = xcb_generate_id(connection);
            // In the order of the flags: set bits write 1, clear bits write 0, and no exposure
            // events. The bands therefore define every pixel of the new pixmap.
            const std::uint32_t values[] = {1, 0, 0};
            xcb_create_gc(connection, bitmapGc_, mask,
                          XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                          values);
        }
        // In bands of rows under the setup's request limit, where no BIG-REQUESTS answer is
        // needed.
        const std::size_t limit = std::size_t{setup->maximum_request_length} * 4 - 64;
        // At least one row, so the loop always moves on. A stride of 8 under a limit of 262076
        // allows 32759 rows in a band.
        const int rowsPerBand = static_cast<int>(std::max<std::size_t>(1, limit / stride));
        for (int row = 0; row < height; row += rowsPerBand) {
            const int rows = std::min(rowsPerBand, height - row);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_XY_BITMAP, mask, bitmapGc_,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), 0,
                          static_cast<std::int16_t>(row), 0, 1,
                          static_cast<std::uint32_t>(stride * rows), bits.data() + stride * row);
        }
        // The values must follow the order of the flag bits, not of the code: foreground, clip x,
        // clip y, mask. The origin lays the mask's corner on the ink box's corner.
        const std::uint32_t masked[] = {pixel, static_cast<std::uint32_t>(left),
                                        static_cast<std::uint32_t>(top), mask};
        xcb_change_gc(connection, gc_,
                      XCB_GC_FOREGROUND | XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y |
                          XCB_GC_CLIP_MASK,
                      masked);
        const xcb_rectangle_t box{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                  static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height)};
        xcb_poly_fill_rectangle(connection, target_.drawable, gc_, 1, &box);
        const std::uint32_t unmasked = XCB_PIXMAP_NONE;
        // Lifted before the underline is drawn, which would otherwise be cut to the shape of the
        // letters.
        xcb_change_gc(connection, gc_, XCB_GC_CLIP_MASK, &unmasked);
        xcb_free_pixmap(connection, mask);
    }
    if (underline) {
        // Set again because a string without ink, such as a single space, skips the block above.
        xcb_change_gc(connection, gc_, XCB_GC_FOREGROUND, &pixel);
        xcb_poly_fill_rectangle(connection, target_.drawable, gc_, 1, &*underline);
    }
}
