#pragma once

#include "display/shell/DisplayForm.h"

namespace circles {

// zorv5's main window: a circle of random place, size and colour on every tick of Timer1.
class Form2 : public DisplayForm {
public:
    Form2() : DisplayForm(DisplayProgram::Circles) {}

    void Timer1_Timer() override;
};

} // namespace circles
