#pragma once

#include "display/shell/DisplayForm.h"

namespace tunnel {

// zorv9's main window: 1001 frames of nested rectangles and diamonds whose colours move
// one palette entry a frame, played on every activation; the last frame stays.
class TunnelForm : public DisplayForm {
public:
    TunnelForm() : DisplayForm(DisplayProgram::Tunnel) {}

    void Form_Activate() override;
};

} // namespace tunnel
