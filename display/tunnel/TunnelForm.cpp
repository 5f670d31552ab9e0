#include "display/tunnel/TunnelForm.h"

#include <cstdint>

#include "common/diamond/DiamondSeries.h"
#include "common/window/Numbers.h"
#include "common/window/Program.h"

namespace tunnel {

namespace {

// Not a slip: this window's caption is "zorv1".
const FormDesign design = FullScreenDesign({
    .caption = "zorv1",
    .background = MakeColor(255, 255, 255),
});

constexpr int frameCount = 1001;

// Step k of frame f, for rectangles and diamonds alike. Never 15, the white background.
Color StepColor(std::int16_t k, int f) { return PaletteColor(((k % 15) + f) % 15); }

} // namespace

const FormDesign& TunnelForm::Design() const { return design; }

void TunnelForm::Form_Activate()
{
    for (int f = 0; f < frameCount; ++f) {
        SetPixelScale();
        // The centre is taken once: a resize inside the pump below moves the next frame only.
        const float cx = InnerWidth() / 2;
        const float cy = InnerHeight() / 2;

        SetPenWidth(8);
        for (std::int16_t k = 50; k >= 0; k -= 2) {
            const double r = k / 50.0;
            const double d = 1 - r;
            const double s = 1 + r;
            SetPenColor(StepColor(k, f));
            DrawBox(static_cast<float>(d * cx), static_cast<float>(d * cy),
                    static_cast<float>(s * cx), static_cast<float>(s * cy));
        }

        PumpEvents();

        // The side is read again after the pump, the choice of side made on the old centre.
        const double side = cy > cx ? InnerWidth() : InnerHeight();
        SetPenWidth(RoundToInteger(side / 25));
        DiamondSeries(*this, cx, cy, [f](std::int16_t k) { return StepColor(k, f); });
    }
    PumpEvents();
}

// The inputs zorv9 answers, whatever their arguments.
void TunnelForm::Form_KeyPress(std::int16_t) { ShowAbout(); }
void TunnelForm::Form_KeyUp(std::int16_t, std::int16_t) { ShowAbout(); }
void TunnelForm::Form_MouseDown(std::int16_t, std::int16_t, float, float) { ShowAbout(); }
void TunnelForm::Form_MouseUp(std::int16_t, std::int16_t, float, float) { ShowAbout(); }

} // namespace tunnel
