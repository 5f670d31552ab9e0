#pragma once

#include <cstdint>

#include "menu/color/ColorMenu.h"

// zorv2's one drawing window: the user paints by moving the mouse with a button held down,
// one mark per mouse-move event in the colour of ColorIndex and the brush size. The picture
// lives only on the screen; Clear and About erase it by repainting the window.
class PaintForm : public ColorMenuForm {
public:
    const FormDesign& Design() const override;

    void Form_Load() override;
    void Form_Click() override;
    void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;

    void Clear_Click();
    void Size1_Click();
    void Size2_Click();
    void Size3_Click();
    void Size4_Click();
    void Size5_Click();
    void About_Click();
};
