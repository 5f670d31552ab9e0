/*
 * Draws each diamond as one line and three continuations around corners scaled from the centre.
 */
#include "common/diamond/DiamondSeries.h"

void DiamondSeries(Form& form, float cx, float cy, const DiamondColorRule& colorOf)
{
    for (std::int16_t k = 0; k <= 50; k += 2) {
        // With cx 400, k = 10 gives r = 0.2, so left is 320 and right 480.
        const double r = k / 50.0;
        const double d = 1 - r;
        const double s = 1 + r;
        const auto left = static_cast<float>(d * cx);
        const auto top = static_cast<float>(d * cy);
        const auto right = static_cast<float>(s * cx);
        const auto bottom = static_cast<float>(s * cy);
        form.DrawLine(left, cy, cx, top);
        form.DrawLineTo(right, cy);
        form.DrawLineTo(cx, bottom);
        form.DrawLineTo(left, cy);
        form.SetPenColor(colorOf(k));
    }
}
