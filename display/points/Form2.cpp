#include "display/points/Form2.h"

#include <cstdint>

#include "common/window/Numbers.h"
#include "common/window/Program.h"

namespace points {

namespace {

// The caption is the About form's name too; the two have nothing to do with each other.
const FormDesign design = FullScreenDesign({
    .caption = "Form1",
    .background = MakeColor(0, 0, 0),
});

} // namespace

const FormDesign& Form2::Design() const { return design; }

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

// The inputs zorv6 answers, whatever their arguments.
void Form2::Form_Click() { ShowAbout(); }
void Form2::Form_KeyPress(std::int16_t) { ShowAbout(); }

} // namespace points
