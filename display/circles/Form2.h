#pragma once

#include <cstdint>

#include "display/shell/DisplayForm.h"

namespace circles {

// zorv5's main window: a circle of random place, size and colour on every tick of Timer1.
// Every key going down or typing a character, and every button going down or up, shows
// the About dialog.
class Form2 : public DisplayForm {
public:
    const FormDesign& Design() const override;

    // Virtual so that a benchmark can time the real tick from a derived form.
    virtual void Timer1_Timer();

    void Form_KeyDown(std::int16_t keyCode, std::int16_t shift) override;
    void Form_KeyPress(std::int16_t character) override;
    void Form_MouseDown(std::int16_t button, std::int16_t shift, float x, float y) override;
    void Form_MouseUp(std::int16_t button, std::int16_t shift, float x, float y) override;
};

} // namespace circles
