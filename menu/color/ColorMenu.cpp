/*
 * Builds the Color submenu and gives each entry a handler that stores a number from 1 to 15 in
 * ColorIndex. Nothing is drawn here: the forms that carry the menu pass the number to PaletteColor
 * when they next draw. A choice therefore leaves what is already on the screen as it is.
 */
#include "menu/color/ColorMenu.h"

// The local static is built on the first call, so the forms' file-level designs can copy it during
// static initialisation, whichever source file is initialised first.
const MenuItem& ColorMenuForm::ColorMenu()
{
    // The captions name palette entries by index: "White" is 7, "Bright White" 15.
    static const MenuItem menu{
        .name = "Fill",
        .caption = "&Color",
        .items =
            {
                {"Blue", "Blue", &ColorMenuForm::Blue_Click},
                {"Green", "Green", &ColorMenuForm::Green_Click},
                {"Cyan", "Cyan", &ColorMenuForm::Cyan_Click},
                {"Red", "Red", &ColorMenuForm::Red_Click},
                {"Magneta", "Magneta", &ColorMenuForm::Magneta_Click},
                {"Yellow", "Yellow", &ColorMenuForm::Yellow_Click},
                {"White", "White", &ColorMenuForm::White_Click},
                {"Gray", "Gray", &ColorMenuForm::Gray_Click},
                {"LightBlue", "Light Blue", &ColorMenuForm::LightBlue_Click},
                {"LightGreen", "Light Green", &ColorMenuForm::LightGreen_Click},
                {"LightCyan", "Light Cyan", &ColorMenuForm::LightCyan_Click},
                {"LightRed", "Light Red", &ColorMenuForm::LightRed_Click},
                {"LightMagneta", "Light Magneta", &ColorMenuForm::LightMagneta_Click},
                {"LightYellow", "Light Yellow", &ColorMenuForm::LightYellow_Click},
                {"LightWhite", "Bright White", &ColorMenuForm::LightWhite_Click},
            },
    };
    return menu;
}

// An item's place in the menu, counted from 1, equals the index stored: Red is fourth and stores
// 4.
void ColorMenuForm::Blue_Click() { ColorIndex = 1; }
void ColorMenuForm::Green_Click() { ColorIndex = 2; }
void ColorMenuForm::Cyan_Click() { ColorIndex = 3; }
void ColorMenuForm::Red_Click() { ColorIndex = 4; }
void ColorMenuForm::Magneta_Click() { ColorIndex = 5; }
void ColorMenuForm::Yellow_Click() { ColorIndex = 6; }
void ColorMenuForm::White_Click() { ColorIndex = 7; }
void ColorMenuForm::Gray_Click() { ColorIndex = 8; }
// The light colours sit 8 above their plain ones: Blue is 1, Light Blue 1 + 8 = 9.
void ColorMenuForm::LightBlue_Click() { ColorIndex = 9; }
void ColorMenuForm::LightGreen_Click() { ColorIndex = 10; }
void ColorMenuForm::LightCyan_Click() { ColorIndex = 11; }
void ColorMenuForm::LightRed_Click() { ColorIndex = 12; }
void ColorMenuForm::LightMagneta_Click() { ColorIndex = 13; }
void ColorMenuForm::LightYellow_Click() { ColorIndex = 14; }
// Both forms also load with 15, so this item brings back the starting colour.
void ColorMenuForm::LightWhite_Click() { ColorIndex = 15; }
