#pragma once

#include <array>
#include <cstdint>

// An RGB colour, 8 bits a component.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend constexpr bool operator==(Color, Color) = default;
};

constexpr Color MakeColor(int red, int green, int blue)
{
    return Color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                 static_cast<std::uint8_t>(blue)};
}

// The fixed 16-entry palette, indexed 0 to 15.
inline constexpr std::array<Color, 16> Palette = {
    {MakeColor(0x00, 0x00, 0x00), MakeColor(0x00, 0x00, 0x80), MakeColor(0x00, 0x80, 0x00),
     MakeColor(0x00, 0x80, 0x80), MakeColor(0x80, 0x00, 0x00), MakeColor(0x80, 0x00, 0x80),
     MakeColor(0x80, 0x80, 0x00), MakeColor(0xC0, 0xC0, 0xC0), MakeColor(0x80, 0x80, 0x80),
     MakeColor(0x00, 0x00, 0xFF), MakeColor(0x00, 0xFF, 0x00), MakeColor(0x00, 0xFF, 0xFF),
     MakeColor(0xFF, 0x00, 0x00), MakeColor(0xFF, 0x00, 0xFF), MakeColor(0xFF, 0xFF, 0x00),
     MakeColor(0xFF, 0xFF, 0xFF)}};

// Throws std::out_of_range outside 0 to 15: every caller passes a fixed, valid index.
Color PaletteColor(int index);
