// Every window of each program carries the program's icon (_NET_WM_ICON) at the sizes
// desktops show, drawn from the menu icon's artwork: its pixels against the same artwork
// rendered by an SVG renderer of Debian's (rsvg-convert), the main window's and the About
// dialog's alike.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "tests/e2e/support/E2e.h"

// After the tests' headers: Xlib's macros (None) would clash with GoogleTest's names.
#include "harness/XInternal.h"
#include <X11/Xatom.h>
#include <png.h>

using namespace e2e;

namespace {

constexpr int kSizes[] = {16, 32, 48, 64};

// width x height pixels as 0xAARRGGBB, not premultiplied.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

std::map<int, Icon> ReadIcons(const VirtualDisplay& display, XWindow window)
{
    std::map<int, Icon> icons;
    const auto values =
        x::ReadLongs(display.Connection(), window, display.Intern("_NET_WM_ICON"), XA_CARDINAL);
    if (!values) {
        return icons;
    }
    size_t at = 0;
    while (at + 2 <= values->size()) {
        Icon icon{static_cast<int>((*values)[at]), static_cast<int>((*values)[at + 1]), {}};
        at += 2;
        const size_t size = static_cast<size_t>(icon.width) * icon.height;
        if (at + size > values->size()) {
            ADD_FAILURE() << "an icon of " << icon.width << "x" << icon.height << " is cut short";
            break;
        }
        for (size_t i = 0; i < size; ++i) {
            icon.pixels.push_back(static_cast<std::uint32_t>((*values)[at + i]));
        }
        at += size;
        icons[icon.width] = icon;
    }
    return icons;
}

Icon ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Icon icon;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return icon;
    }
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.pixels.resize(image.width * image.height);
    png_image_finish_read(&image, nullptr, icon.pixels.data(), 0, nullptr);
    return icon;
}

// A folder of the test's own, gone with it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "zorv-icon-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder under " + pattern);
        }
        path = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { std::filesystem::remove_all(path); }

    std::string path;
};

// The artwork as the reference renderer draws it at `size`.
Icon Reference(const std::string& program, int size)
{
    const ScratchFolder scratch;
    const std::string svg = std::string(ZORV_ICONS_DIR) + "/" + program + ".svg";
    const std::string png = scratch.path + "/" + program + "-" + std::to_string(size) + ".png";
    const RunResult rendered = RunToEnd(
        "rsvg-convert",
        {.args = {"-w", std::to_string(size), "-h", std::to_string(size), "-o", png, svg}});
    EXPECT_EQ(rendered.status, ExitStatus::Exited(0)) << rendered.stderrText;
    return ReadPng(png);
}

// Channel by channel, premultiplied (a transparent pixel's colour does not count): the
// largest difference and the mean one over the whole icon, out of 255.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference Compare(const Icon& a, const Icon& b)
{
    Difference difference;
    long total = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const auto alphaA = static_cast<int>(a.pixels[i] >> 24);
        const auto alphaB = static_cast<int>(b.pixels[i] >> 24);
        for (int shift : {16, 8, 0}) {
            const int channelA = static_cast<int>((a.pixels[i] >> shift) & 0xFF) * alphaA / 255;
            const int channelB = static_cast<int>((b.pixels[i] >> shift) & 0xFF) * alphaB / 255;
            const int d = std::abs(channelA - channelB);
            difference.largest = std::max(difference.largest, d);
            total += d;
        }
        const int d = std::abs(alphaA - alphaB);
        difference.largest = std::max(difference.largest, d);
        total += d;
    }
    difference.mean = static_cast<double>(total) / (4.0 * std::max<size_t>(a.pixels.size(), 1));
    return difference;
}

void ExpectTheArtwork(const VirtualDisplay& display, XWindow window, const std::string& program,
                      const std::string& which)
{
    SCOPED_TRACE(which);
    const std::map<int, Icon> icons = ReadIcons(display, window);
    std::vector<int> sizes;
    for (const auto& [size, icon] : icons) {
        sizes.push_back(size);
        EXPECT_EQ(icon.height, size) << "a square icon";
    }
    EXPECT_EQ(sizes, std::vector<int>(std::begin(kSizes), std::end(kSizes)));
    for (const auto& [size, icon] : icons) {
        const Difference d = Compare(icon, Reference(program, size));
        // Two renderers smooth edges each their own way (by up to 23 of 255 here, 1.3 on
        // average); a wrong colour, a shape out of place or drawn at another size shows far
        // beyond that.
        EXPECT_LT(d.mean, 3.0) << size << "x" << size;
        EXPECT_LT(d.largest, 48) << size << "x" << size;
    }
}

class WindowIcon : public E2eTest, public ::testing::WithParamInterface<Program> {};

TEST_P(WindowIcon, MainWindowAndAboutDialogCarryTheArtworkAtEachSize)
{
    const Program& program = GetParam();
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    ExpectTheArtwork(Desktop(), main, program.name, "main window");

    WaitUntil([&] { return windows.FocusWindow() == main; }, "the keys on the main window");
    if (program.kind == ProgramKind::Menu) {
        Desktop().Input().Chord({"Alt_L", "a"});
    } else {
        Desktop().Input().Tap("a");
    }
    const XWindow about = WaitForAbout(Desktop());
    ExpectTheArtwork(Desktop(), about, program.name, "About dialog");
    PressAboutOk(Desktop());
    if (program.kind == ProgramKind::Menu) {
        windows.WaitUntilNoWindow("About");
        windows.Close(main);
    }
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowIcon, ::testing::ValuesIn(AllPrograms()), ProgramTestName);

} // namespace
