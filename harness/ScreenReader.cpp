/*
 * Takes pictures of the screen or of one window as Image objects, which can be searched, compared,
 * and saved as PPM or PNG. Grab is the centre: it clips the request to the screen, then reads from
 * the X server, or with a Wayland compositor takes its screenshot or composes one from the
 * windows. Pixel, Count, Colours and the waiting methods build on it. An Image remembers the root
 * rectangle it came from, so a pixel can be addressed within the picture or by its place on the
 * screen.
 */
#include "harness/ScreenReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

#include "harness/WaylandCompositor.h"
#include "harness/XInternal.h"

namespace e2e {

// Writes six hex digits, such as #0aff00. The width applies to one output only, so it is set for
// each channel, and the casts to int stop a channel from being printed as a character. The flags
// are put back so that later numbers are not in hex.
std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    const auto flags = out.flags();
    out << "#" << std::hex << std::setfill('0') << std::setw(2) << int(colour.r) << std::setw(2)
        << int(colour.g) << std::setw(2) << int(colour.b);
    out.flags(flags);
    return out;
}

Image::Image(Rect area, std::vector<Rgb> pixels) : area(area), pixels(std::move(pixels)) {}

// Coordinates count from the picture's own top left corner, and pixels are stored row by row: in a
// picture 10 wide, (3, 2) is element 23.
Rgb Image::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= area.width || y >= area.height) {
        std::ostringstream out;
        out << "pixel (" << x << ", " << y << ") is outside the " << area.width << "x"
            << area.height << " image";
        Fail(out.str());
    }
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(area.width) +
                  static_cast<size_t>(x)];
}

// For a picture taken at (100, 50), the root point (103, 52) is its pixel (3, 2).
Rgb Image::AtScreen(Point onRoot) const { return At(onRoot.x - area.x, onRoot.y - area.y); }

int Image::Count(Rgb colour) const
{
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

// `within` is in the picture's own coordinates, not the root's. The part of it outside the picture
// is left out, so it cannot trip the check in At.
int Image::Count(Rgb colour, Rect within) const
{
    int count = 0;
    for (int y = std::max(0, within.y); y < std::min(area.height, within.y + within.height); ++y) {
        for (int x = std::max(0, within.x); x < std::min(area.width, within.x + within.width);
             ++x) {
            count += At(x, y) == colour;
        }
    }
    return count;
}

std::set<Rgb> Image::Colours() const { return {pixels.begin(), pixels.end()}; }

void Image::SavePpm(const std::string& path) const
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    // The header gives the size and the highest channel value; three raw bytes per pixel follow,
    // in the order red, green, blue.
    out << "P6\n" << area.width << " " << area.height << "\n255\n";
    for (const Rgb& p : pixels) {
        const char bytes[] = {static_cast<char>(p.r), static_cast<char>(p.g),
                              static_cast<char>(p.b)};
        out.write(bytes, 3);
    }
    if (!out) {
        Fail("cannot write " + path);
    }
}

namespace {

// The entries of `rows` point into `bytes`. Moving the struct keeps them valid because the buffer
// moves along, but a copy would still point into the original.
struct PngRows {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_color> palette; // empty: RGB rows
    std::vector<png_byte> bytes;
    std::vector<png_bytep> rows;
};

// Flat colours (every program's picture) go as a palette, which keeps the files small; a
// picture of more than 256 colours as plain RGB. No time stamp is written, so an unchanged
// picture gives an unchanged file.
PngRows Encode(const Rect& area, const std::vector<Rgb>& pixels)
{
    PngRows png{
        static_cast<png_uint_32>(area.width), static_cast<png_uint_32>(area.height), {}, {}, {}};
    std::map<Rgb, png_byte> index;
    for (const Rgb& p : pixels) {
        // Stops at the 257th colour, when a palette is already ruled out. The index of that colour
        // wraps to 0 in a byte, but it is never used, since the palette is cleared below.
        if (index.size() > 256) {
            break;
        }
        // A colour gets the next free index when it first appears, so the palette follows the
        // order of the pixels and equal pictures encode alike.
        if (index.try_emplace(p, static_cast<png_byte>(png.palette.size())).second) {
            png.palette.push_back({p.r, p.g, p.b});
        }
    }
    if (png.palette.size() > 256) {
        png.palette.clear();
    }
    const size_t channels = png.palette.empty() ? 3 : 1;
    png.bytes.reserve(pixels.size() * channels);
    for (const Rgb& p : pixels) {
        if (channels == 1) {
            png.bytes.push_back(index.at(p));
        } else {
            png.bytes.insert(png.bytes.end(), {p.r, p.g, p.b});
        }
    }
    // The row pointers are taken only after `bytes` is complete, as growth could move its buffer.
    // For RGB rows 4 pixels wide, row 2 starts at byte 24.
    for (size_t y = 0; y < png.height; ++y) {
        png.rows.push_back(png.bytes.data() + y * png.width * channels);
    }
    return png;
}

// libpng reports errors by longjmp: nothing here changes after the setjmp.
bool WritePng(std::FILE* file, const PngRows& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in any libpng call below returns here with a nonzero value. The rows were encoded
    // by the caller beforehand, so the jump skips no C++ destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Depth 8 matches what Encode produces: one byte per palette index or per colour channel.
    png_set_IHDR(png, info, rows.width, rows.height, 8,
                 rows.palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!rows.palette.empty()) {
        png_set_PLTE(png, info, rows.palette.data(), static_cast<int>(rows.palette.size()));
    }
    png_set_compression_level(png, 9);
    png_set_rows(png, info, const_cast<png_bytepp>(rows.rows.data()));
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void Image::SavePng(const std::string& path) const
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Fail("cannot write " + path);
    }
    const bool written = WritePng(file, Encode(area, pixels));
    // fclose comes first in the condition, so the file is closed even when encoding failed. Its
    // result counts because buffered data may fail to reach the disk only then.
    if (std::fclose(file) != 0 || !written) {
        Fail("cannot write " + path);
    }
}

// A file that is missing or is not a readable PNG gives nullopt rather than a failure. `at` is the
// place on the root that the picture is to stand for, as the file's position is not stored.
std::optional<Image> Image::LoadPng(const std::string& path, Point at)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return std::nullopt;
    }
    // Asks libpng to convert whatever the file holds, palette pictures included, to 8-bit RGB.
    png.format = PNG_FORMAT_RGB;
    std::vector<Rgb> pixels(static_cast<size_t>(png.width) * png.height);
    // libpng writes straight into the vector, three bytes per pixel with no gap between rows, so
    // Rgb must have no padding.
    static_assert(sizeof(Rgb) == 3);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return Image({at.x, at.y, static_cast<int>(png.width), static_cast<int>(png.height)},
                 std::move(pixels));
}

ScreenReader::ScreenReader(const VirtualDisplay& display) : display(display) {}

namespace {

// One colour channel of a pixel value, described by its mask: 0xF800 gives shift 11 and 5 bits.
struct Channel {
    unsigned long mask;
    int shift;
    int bits;

    explicit Channel(unsigned long mask)
        : mask(mask), shift(std::countr_zero(mask)), bits(std::popcount(mask))
    {
    }
    std::uint8_t From(unsigned long pixel) const
    {
        // Brings a channel of another depth to 0..255. Wide ones lose their low bits: 1023 of 10
        // bits becomes 255. Narrow ones are scaled so that full stays full: of 5 bits, 31 becomes
        // 255 and 16 becomes 131.
        const unsigned long value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8)
                                                   : value * 255 / ((1ul << bits) - 1));
    }
};

} // namespace

namespace {

// The pixels of `drawable` from (x, y), area's size, as an image placed at `area`; nullopt if
// the server refuses (the drawable is gone, or the area not within it).
std::optional<Image> Read(Display* dpy, unsigned long drawable, int x, int y, Rect area)
{
    // Xlib's default handler ends the process on an error such as a window that has just gone, so
    // the request runs under a trap.
    x::ErrorTrap trap(dpy);
    XImage* image = XGetImage(dpy, drawable, x, y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (trap.Finish() != Success || !image) {
        if (image) {
            XDestroyImage(image);
        }
        return std::nullopt;
    }
    Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
    const Channel red(visual->red_mask);
    const Channel green(visual->green_mask);
    const Channel blue(visual->blue_mask);
    std::vector<Rgb> pixels(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    // When each pixel is a 32-bit word in this machine's byte order, it is read directly, which
    // spares a call to XGetPixel for each one.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        std::endian::native == std::endian::little;
    for (int row = 0; row < area.height; ++row) {
        // Rows are found by bytes_per_line, since the server may pad them beyond the width.
        const auto* line =
            reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
        for (int column = 0; column < area.width; ++column) {
            const unsigned long pixel = direct ? line[column] : XGetPixel(image, column, row);
            pixels[static_cast<size_t>(row) * static_cast<size_t>(area.width) +
                   static_cast<size_t>(column)] = {red.From(pixel), green.From(pixel),
                                                   blue.From(pixel)};
        }
    }
    XDestroyImage(image);
    return Image(area, std::move(pixels));
}

// Pastes what `window` and its viewable descendants hold into the pixels of `area`, bottom to
// top, each from its own picture. `origin` is where the window's parent is on the root.
void Paint(Display* dpy, Window window, Point origin, const Rect& area, std::vector<Rgb>& pixels)
{
    XWindowAttributes a{};
    {
        // The trap has its own block so that it is gone before Read sets one. A window that is not
        // viewable is skipped with its whole subtree, as nothing below it can be viewable either;
        // an input-only window has no picture.
        x::ErrorTrap trap(dpy);
        const Status known = XGetWindowAttributes(dpy, window, &a);
        if (trap.Finish() != Success || !known || a.map_state != IsViewable ||
            a.c_class != InputOutput) {
            return;
        }
    }
    // X gives a window's position as its outer corner relative to the inside of its parent, so the
    // border is added to reach the contents. With the parent at (100, 50), a window at (10, 20)
    // with a border of 2 has its contents at (112, 72).
    const Point at{origin.x + a.x + a.border_width, origin.y + a.y + a.border_width};
    const int left = std::max(area.x, at.x);
    const int top = std::max(area.y, at.y);
    const int right = std::min(area.x + area.width, at.x + a.width);
    const int bottom = std::min(area.y + area.height, at.y + a.height);
    // Children are clipped to their parent, so a window with nothing inside `area` needs no look
    // at its descendants.
    if (left >= right || top >= bottom) {
        return;
    }
    // Read wants window coordinates, while the resulting picture is placed in root coordinates,
    // which lets AtScreen find each pixel. If the window cannot be read, its children are still
    // tried.
    if (const std::optional<Image> part =
            Read(dpy, window, left - at.x, top - at.y, {left, top, right - left, bottom - top})) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                pixels[static_cast<size_t>(y - area.y) * static_cast<size_t>(area.width) +
                       static_cast<size_t>(x - area.x)] = part->AtScreen({x, y});
            }
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists children from bottom to top, so painting in that order lets upper windows
    // cover lower ones.
    if (XQueryTree(dpy, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Paint(dpy, children[i], at, area, pixels);
        }
        if (children) {
            XFree(children);
        }
    }
}

// The screen composed from the windows' own pictures, on black: where the compositor has no
// screenshot call for us. It shows what the programs drew and where the windows are, not what
// the compositor draws itself (its panel, shadows, a frame it has yet to show).
Image Compose(Display* dpy, Rect area)
{
    std::vector<Rgb> pixels(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    // The root itself has no picture to read on a rootless server: only its windows are pasted.
    Paint(dpy, DefaultRootWindow(dpy), {0, 0}, area, pixels);
    return Image(area, std::move(pixels));
}

} // namespace

// Returns only the part of `onRoot` that is on the screen, so the picture may be smaller than
// asked for: {-10, 5, 30, 20} becomes {0, 5, 20, 20} on a large enough screen. Use AtScreen where
// the request may be clipped, as At then counts from the clipped corner.
Image ScreenReader::Grab(Rect onRoot) const
{
    const int left = std::max(0, onRoot.x);
    const int top = std::max(0, onRoot.y);
    const int right = std::min(display.Width(), onRoot.x + onRoot.width);
    const int bottom = std::min(display.Height(), onRoot.y + onRoot.height);
    const Rect area{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    // X rejects an image of zero width or height, so nothing is requested here. Pixel recognises a
    // point off the screen by this empty picture.
    if (area.width == 0 || area.height == 0) {
        return Image(area, {});
    }
    if (WaylandCompositor* compositor = display.Compositor()) {
        if (std::optional<Image> shot = compositor->Screenshot(area)) {
            return std::move(*shot);
        }
        return Compose(display.Connection(), area);
    }
    std::optional<Image> image =
        Read(display.ScreenConnection(), display.ScreenRoot(), area.x, area.y, area);
    if (!image) {
        display.ScreenConnection(); // names a lost server, if that is the cause
        Fail("XGetImage failed on " + display.Name());
    }
    return std::move(*image);
}

// Reads the window itself rather than the root, so the picture is not clipped to the screen by us.
// A window that has no size or cannot be read gives an empty Image, not a failure.
Image ScreenReader::GrabWindow(XWindow window) const
{
    const Rect at = display.Windows().Geometry(window);
    if (at.width <= 0 || at.height <= 0) {
        return Image();
    }
    return Read(display.Connection(), window, 0, 0, at).value_or(Image());
}

Image ScreenReader::GrabAll() const { return Grab({0, 0, display.Width(), display.Height()}); }

Rgb ScreenReader::Pixel(Point onRoot) const
{
    const Image image = Grab({onRoot.x, onRoot.y, 1, 1});
    if (image.Pixels().empty()) {
        std::ostringstream out;
        out << "point " << onRoot << " is off the screen";
        Fail(out.str());
    }
    return image.Pixels()[0];
}

int ScreenReader::Count(Rect onRoot, Rgb colour) const { return Grab(onRoot).Count(colour); }
std::set<Rgb> ScreenReader::Colours(Rect onRoot) const { return Grab(onRoot).Colours(); }

namespace {

std::string Summary(const Image& image)
{
    std::ostringstream out;
    out << "; last picture of " << image.Area() << " had colours";
    int shown = 0;
    // Lists the first eight colours in the set's order, not the most frequent ones, each with its
    // pixel count.
    for (const Rgb& colour : image.Colours()) {
        if (++shown > 8) {
            out << " ...";
            break;
        }
        out << " " << colour << " x" << image.Count(colour);
    }
    return out.str();
}

} // namespace

Image ScreenReader::WaitUntil(Rect onRoot, const std::function<bool(const Image&)>& holds,
                              const std::string& what, Duration timeout,
                              std::source_location where) const
{
    Image last;
    // The qualified name is needed because the member function hides the free one. Each picture is
    // kept in `last` before it is judged, so the one returned is the very one that satisfied
    // `holds`, and a timeout describes the last one seen.
    e2e::WaitUntil([&] { return holds(last = Grab(onRoot)); }, what, timeout,
                   [&] { return Summary(last); }, where);
    return last;
}

Rgb ScreenReader::WaitForPixel(Point onRoot, Rgb colour, Duration timeout,
                               std::source_location where) const
{
    std::ostringstream what;
    what << "pixel " << onRoot << " to be " << colour;
    Rgb last;
    e2e::WaitUntil([&] { return (last = Pixel(onRoot)) == colour; }, what.str(), timeout,
                   [&] {
                       std::ostringstream now;
                       now << "; it is " << last;
                       return now.str();
                   },
                   where);
    return last;
}

Image ScreenReader::WaitUntilStill(Rect onRoot, Duration quiet, Duration timeout,
                                   std::source_location where) const
{
    Image last = Grab(onRoot);
    // The quiet time counts from the first picture and starts anew at each difference. With 200 ms
    // of quiet and a change seen after 150 ms, the wait lasts at least 350 ms.
    auto unchangedSince = std::chrono::steady_clock::now();
    std::ostringstream what;
    what << "the picture in " << onRoot << " to stay unchanged for " << quiet.count() << " ms";
    e2e::WaitUntil(
        [&] {
            // Only pictures taken here are compared, so a change that is undone between two of
            // them goes unnoticed.
            Image now = Grab(onRoot);
            if (now != last) {
                last = std::move(now);
                unchangedSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchangedSince >= quiet;
        },
        what.str(), timeout, [] { return std::string(); }, where);
    return last;
}

// `basePath` comes without an extension; the returned path has it, ready to be quoted in a
// message. SavePng creates the directory if needed.
std::string ScreenReader::SaveScreenshot(const std::string& basePath) const
{
    const std::string path = basePath + ".png";
    GrabAll().SavePng(path);
    return path;
}

} // namespace e2e
