#include "display/points/Form2.h"

#include <cstdint>

#include "common/window/Numbers.h"
#include "common/window/Program.h"

namespace points {

void Form2::Form_Activate()
{
    SetPixelScale();
    SetPenWidth(5);
    ClearForm();
    // Ends only with the program, from inside the pump.
    for (;;) {
        // The size is read for every dot, so a resize reaches the next one.
        const float x = NextRandom() * InnerWidth();
        const float y = NextRandom() * InnerHeight();
        // In double: a single-precision product just above a half could round to it.
        // 0 and 15 take half-width intervals, so they come up half as often as the rest.
        const std::int16_t index = RoundToInteger(static_cast<double>(NextRandom()) * 15);
        PlotPoint(x, y, PaletteColor(index));
        PumpEvents();
    }
}

} // namespace points
