#pragma once

#include <cstdint>

#include "display/shell/DisplayForm.h"

namespace tunnel {

// zorv9's main window: 1001 frames of nested rectangles and diamonds whose colours move
// one palette entry a frame, played on every activation; the last frame stays. A typed
// character, any key going up, and every button going down or up show the About dialog.
class TunnelForm : public DisplayForm {
public:
    const FormDesign& Design() const override;

    void Form_Activate() override;

    void Form_KeyPress(std::int16_t character) override;
    void Form_KeyUp(std::int16_t keyCode, std::int16_t shift) override;
    void Form_MouseDown(std::int16_t button, std::int16_t shift, float x, float y) override;
    void Form_MouseUp(std::int16_t button, std::int16_t shift, float x, float y) override;
};

} // namespace tunnel
