#pragma once

#include "harness/ScreenReader.h"

namespace e2e {

// The programs' 16 palette colours as the screen must show them, written out here rather
// than taken from the programs' code, so that a wrong entry there shows on the screen.
inline constexpr Rgb kPalette[16] = {
    Rgb::FromHex(0x000000), Rgb::FromHex(0x000080), Rgb::FromHex(0x008000), Rgb::FromHex(0x008080),
    Rgb::FromHex(0x800000), Rgb::FromHex(0x800080), Rgb::FromHex(0x808000), Rgb::FromHex(0xC0C0C0),
    Rgb::FromHex(0x808080), Rgb::FromHex(0x0000FF), Rgb::FromHex(0x00FF00), Rgb::FromHex(0x00FFFF),
    Rgb::FromHex(0xFF0000), Rgb::FromHex(0xFF00FF), Rgb::FromHex(0xFFFF00), Rgb::FromHex(0xFFFFFF),
};

} // namespace e2e
