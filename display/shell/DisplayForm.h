#pragma once

#include <cstdint>

#include "common/window/Form.h"

// The three full-screen displays. Each is one row of the shell's table (design and input
// rule) plus the drawing handler of its own form.
enum class DisplayProgram {
    Circles, // zorv5, circles::Form2
    Tunnel,  // zorv9, tunnel::TunnelForm
    Points,  // zorv6, points::Form2
};

// The main-window inputs a display may answer by showing the About dialog.
enum class InputEvent { MouseDown, MouseUp, Click, KeyDown, KeyUp, KeyPress, MouseMove };

// The design of a display's main window, made once from its row of the table.
const FormDesign& DisplayDesign(DisplayProgram program);

// A display's main form: its design and its answer to input come from its row; a
// derived form adds only what it draws.
class DisplayForm : public Form {
public:
    explicit DisplayForm(DisplayProgram program) : program_(program) {}

    const FormDesign& Design() const final { return DisplayDesign(program_); }

    // The tick of Timer1, for a display whose row has that timer.
    virtual void Timer1_Timer() {}

    // Each input in the row's list shows the About dialog, whatever its arguments; every
    // other input is ignored.
    void Form_MouseDown(std::int16_t button, std::int16_t shift, float x, float y) final;
    void Form_MouseUp(std::int16_t button, std::int16_t shift, float x, float y) final;
    void Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y) final;
    void Form_Click() final;
    void Form_KeyDown(std::int16_t keyCode, std::int16_t shift) final;
    void Form_KeyUp(std::int16_t keyCode, std::int16_t shift) final;
    void Form_KeyPress(std::int16_t character) final;

private:
    void Answer(InputEvent event);

    const DisplayProgram program_;
};
