#pragma once

#include <cstdint>

#include "common/window/Form.h"

// The Color menu, carried by both menu programs: fifteen palette colours (black, the
// background, is never offered). Each item only stores its palette index in ColorIndex;
// the pen colour follows at the form's next use of it.
class ColorMenuForm : public Form {
public:
    // The "&Color" menu bar entry, naming the handlers below.
    static const MenuItem& ColorMenu();

    void Blue_Click();
    void Green_Click();
    void Cyan_Click();
    void Red_Click();
    void Magneta_Click();
    void Yellow_Click();
    void White_Click();
    void Gray_Click();
    void LightBlue_Click();
    void LightGreen_Click();
    void LightCyan_Click();
    void LightRed_Click();
    void LightMagneta_Click();
    void LightYellow_Click();
    void LightWhite_Click();

    // The palette index of the colour chosen; the form's Form_Load sets it to 15.
    std::int16_t ColorIndex = 0;
};
