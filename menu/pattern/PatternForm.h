#pragma once

#include "menu/color/ColorMenu.h"

// zorv1's main window: concentric circles and the diamond series, centred in the drawing
// area, in the colour chosen from the Color menu. The drawing state (pixel unit, pen width,
// pen colour) carries over from one command to the next; only Crystal changes pen width
// and colour.
class PatternForm : public ColorMenuForm {
public:
    const FormDesign& Design() const override;

    void Form_Load() override;

    void Clear_Click();
    void Circle_Click();
    void Crystal_Click();
    void About_Click();
};
