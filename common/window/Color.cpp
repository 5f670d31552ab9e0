/*
 * Looks up a palette colour with a bounds check; a negative index casts to a huge one and throws
 * too.
 */
#include "common/window/Color.h"

Color PaletteColor(int index) { return Palette.at(static_cast<std::size_t>(index)); }
