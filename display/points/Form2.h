#pragma once

#include "display/shell/DisplayForm.h"

namespace points {

// zorv6's main window: 5-pixel dots in random palette colours, one per pump, without end.
class Form2 : public DisplayForm {
public:
    Form2() : DisplayForm(DisplayProgram::Points) {}

    void Form_Activate() override;
};

} // namespace points
