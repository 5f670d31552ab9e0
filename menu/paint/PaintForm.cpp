#include "menu/paint/PaintForm.h"

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "menu/shell/MenuWindowDesign.h"

namespace {

// Closing the About dialog closes only the dialog; the paint window goes on.
constexpr bool EndsProgramOnClose = false;

const FormDesign design = MenuWindowDesign({
    .caption = "zorv2",
    // No item has a shortcut or a check mark: the menus never show the current brush or colour.
    .menu =
        {
            {"Clear", "C&lear", &PaintForm::Clear_Click},
            {"Brush",
             "&Brush",
             {},
             {
                 {"Size1", "Size &1", &PaintForm::Size1_Click},
                 {"Size2", "Size &2", &PaintForm::Size2_Click},
                 {"Size3", "Size &3", &PaintForm::Size3_Click},
                 {"Size4", "Size &4", &PaintForm::Size4_Click},
                 {"Size5", "Size &5", &PaintForm::Size5_Click},
             }},
            ColorMenuForm::ColorMenu(),
            {"About", "&About", &PaintForm::About_Click},
        },
});

} // namespace

const FormDesign& PaintForm::Design() const { return design; }

void PaintForm::Form_Load()
{
    // The pen colour is left alone: every click and every mark sets it before it is used.
    ColorIndex = 15;
    SetPenWidth(3);
}

void PaintForm::Form_Click() { SetPenColor(PaletteColor(ColorIndex)); }

void PaintForm::Form_MouseMove(std::int16_t Button, std::int16_t /*Shift*/, float X, float Y)
{
    if (Button == 0) {
        return;
    }
    SetPenColor(PaletteColor(ColorIndex));
    // The offsets are one twip, far below a pixel: the mark shows as one dot of the pen
    // width, and consecutive marks stay apart however fast the pointer moves.
    PlotPoint(X, Y);
    PlotPoint(X - 1, Y - 1);
    PlotPoint(X + 1, Y + 1);
    PlotPoint(X - 1, Y);
    PlotPoint(X + 1, Y);
    PlotPoint(X, Y - 1);
    PlotPoint(X, Y + 1);
}

void PaintForm::Clear_Click()
{
    // The window keeps no picture: a repaint leaves only the background.
    Repaint();
}

void PaintForm::Size1_Click() { SetPenWidth(3); }
void PaintForm::Size2_Click() { SetPenWidth(6); }
void PaintForm::Size3_Click() { SetPenWidth(9); }
void PaintForm::Size4_Click() { SetPenWidth(12); }
void PaintForm::Size5_Click() { SetPenWidth(15); }

void PaintForm::About_Click()
{
    ShowForm<Form1>(EndsProgramOnClose);
    Repaint();
}
