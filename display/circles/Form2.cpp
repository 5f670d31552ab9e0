#include "display/circles/Form2.h"

#include "common/window/Numbers.h"
#include "common/window/Program.h"

namespace circles {

namespace {

const FormDesign design = FullScreenDesign({
    .caption = "zorv5",
    .background = MakeColor(0, 0, 0),
    .timers = {{"Timer1", 100, true, &Form2::Timer1_Timer}},
});

// In double, so that a component rounds on the exact product: in single precision a
// product just above a half could round to the half and then to the even side.
std::int16_t ColorComponent(float random)
{
    return RoundToInteger(static_cast<double>(random) * 255);
}

} // namespace

const FormDesign& Form2::Design() const { return design; }

void Form2::Timer1_Timer()
{
    SetPixelScale();
    const float cx = InnerWidth() / 2;
    const float cy = InnerHeight() / 2;
    // One statement per value keeps the generator's order fixed.
    const float r1 = NextRandom();
    const float x = static_cast<float>(r1 * cx) * 2;
    const float r2 = NextRandom();
    const float y = static_cast<float>(r2 * cy) * 2;
    const float r3 = NextRandom();
    const float radius = static_cast<float>(r3 * 120.0f);
    const std::int16_t red = ColorComponent(NextRandom());
    const std::int16_t green = ColorComponent(NextRandom());
    const std::int16_t blue = ColorComponent(NextRandom());
    // The circle carries its own colour; the pen keeps its colour and its width of 1.
    DrawCircle(x, y, radius, MakeColor(red, green, blue));
}

// The inputs zorv5 answers, whatever their arguments.
void Form2::Form_KeyDown(std::int16_t, std::int16_t) { ShowAbout(); }
void Form2::Form_KeyPress(std::int16_t) { ShowAbout(); }
void Form2::Form_MouseDown(std::int16_t, std::int16_t, float, float) { ShowAbout(); }
void Form2::Form_MouseUp(std::int16_t, std::int16_t, float, float) { ShowAbout(); }

} // namespace circles
