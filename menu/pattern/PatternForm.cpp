#include "menu/pattern/PatternForm.h"

#include "common/about/Form1.h"
#include "common/diamond/DiamondSeries.h"
#include "common/window/Numbers.h"
#include "common/window/Program.h"
#include "menu/shell/MenuWindowDesign.h"

namespace {

// Closing the About dialog closes only the dialog; the pattern window goes on.
constexpr bool EndsProgramOnClose = false;

const FormDesign design = MenuWindowDesign({
    .caption = "zorv1",
    .menu =
        {
            {"Image",
             "&Image",
             {},
             {
                 {"Clear", "&Clear", &PatternForm::Clear_Click},
                 {"Circle", "Circ&le", &PatternForm::Circle_Click},
                 {"Crystal", "Cr&ystal", &PatternForm::Crystal_Click},
             }},
            ColorMenuForm::ColorMenu(),
            {"About", "&About", &PatternForm::About_Click},
        },
});

} // namespace

const FormDesign& PatternForm::Design() const { return design; }

void PatternForm::Form_Load()
{
    // The pen width stays the layer's initial 1 until the first crystal.
    ColorIndex = 15;
}

void PatternForm::Clear_Click() { Repaint(); }

void PatternForm::About_Click()
{
    ShowForm<Form1>(EndsProgramOnClose);
    Repaint();
}

void PatternForm::Circle_Click()
{
    SetPixelScale();
    const float cx = InnerWidth() / 2;
    const float cy = InnerHeight() / 2;
    const float limit = cx > cy ? cy : cx;
    for (int radius = 0; radius <= limit; radius += 3) {
        DrawCircle(cx, cy, static_cast<float>(radius), PaletteColor(ColorIndex));
    }
}

void PatternForm::Crystal_Click()
{
    SetPixelScale();
    // The centre is taken before events go through: a resize meanwhile changes the pen
    // width below but not where the series is centred.
    const float cx = InnerWidth() / 2;
    const float cy = InnerHeight() / 2;
    SetPenWidth(8);
    PumpEvents();
    const float side = cy > cx ? InnerWidth() : InnerHeight();
    // Sides of 125 pixels and below give 0, which the layer draws as 1.
    SetPenWidth(RoundToInteger(static_cast<double>(side) / 250.0));
    DiamondSeries(*this, cx, cy, [this](std::int16_t) { return PaletteColor(ColorIndex); });
    PumpEvents();
}
