#pragma once

#include <cstdint>

#include "display/shell/DisplayForm.h"

namespace points {

// zorv6's main window: 5-pixel dots in random palette colours, one per pump, without end.
// A click on the window or a typed character shows the About dialog.
class Form2 : public DisplayForm {
public:
    const FormDesign& Design() const override;

    void Form_Activate() override;

    void Form_Click() override;
    void Form_KeyPress(std::int16_t character) override;
};

} // namespace points
