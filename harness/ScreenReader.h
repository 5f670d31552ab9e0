#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness/WindowInspector.h"

namespace e2e {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    static constexpr Rgb FromHex(std::uint32_t rrggbb)
    {
        return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                static_cast<std::uint8_t>(rrggbb)};
    }
    auto operator<=>(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour); // #rrggbb

// A rectangle of the screen as read back, in RGB.
class Image {
public:
    Image() = default;
    Image(Rect area, std::vector<Rgb> pixels);

    const Rect& Area() const { return area; } // where on the screen it was taken
    int Width() const { return area.width; }
    int Height() const { return area.height; }
    Rgb At(int x, int y) const; // image coordinates (0, 0 is the area's top-left)
    Rgb AtScreen(Point onRoot) const;
    int Count(Rgb colour) const;
    int Count(Rgb colour, Rect within) const; // `within` in image coordinates
    std::set<Rgb> Colours() const;
    const std::vector<Rgb>& Pixels() const { return pixels; }
    bool operator==(const Image&) const = default;

    void SavePpm(const std::string& path) const; // binary P6
    void SavePng(const std::string& path) const;
    // A PNG file's picture, placed at `at` on the screen; nullopt if it cannot be read.
    static std::optional<Image> LoadPng(const std::string& path, Point at);

private:
    Rect area;
    std::vector<Rgb> pixels;
};

// What a user sees: the root window read back with XGetImage, after the server has composed
// every window on it. On a Wayland desktop, the compositor's own screenshot; where it has none
// (mutter alone), the windows' own pictures composed as they are stacked, which shows what the
// programs drew but nothing the compositor draws itself.
//
//     ScreenReader screen = display.Screen();
//     const Rect canvas = display.Windows().Geometry(main);
//     screen.WaitUntil(canvas, [](const Image& i) { return i.Count(Rgb{255, 255, 255}) > 0; },
//                      "a white pixel in the canvas");
//     Image still = screen.WaitUntilStill(canvas);
//     EXPECT_EQ(still.Colours(), (std::set<Rgb>{{0, 0, 0}, {255, 0, 0}}));
class ScreenReader {
public:
    explicit ScreenReader(const VirtualDisplay& display);

    Image Grab(Rect onRoot) const; // clipped to the screen
    Image GrabAll() const;
    // The window's own contents as the programs' server keeps them, placed where the window
    // is on the root: what it drew, also where a compositing window manager shows it late or
    // not at all. Empty if the window cannot be read.
    Image GrabWindow(XWindow window) const;
    Rgb Pixel(Point onRoot) const;
    int Count(Rect onRoot, Rgb colour) const;
    std::set<Rgb> Colours(Rect onRoot) const;

    // Polls the area until `holds(image)`; returns the image that satisfied it.
    Image WaitUntil(Rect onRoot, const std::function<bool(const Image&)>& holds,
                    const std::string& what, Duration timeout = DefaultTimeout(),
                    std::source_location where = std::source_location::current()) const;
    Rgb WaitForPixel(Point onRoot, Rgb colour, Duration timeout = DefaultTimeout(),
                     std::source_location where = std::source_location::current()) const;
    // Waits until the area has not changed for `quiet`; returns that picture.
    Image WaitUntilStill(Rect onRoot, Duration quiet = 300ms, Duration timeout = DefaultTimeout(),
                         std::source_location where = std::source_location::current()) const;

    // The whole screen as `basePath` plus ".png"; returns that path.
    std::string SaveScreenshot(const std::string& basePath) const;

private:
    const VirtualDisplay& display;
};

} // namespace e2e
