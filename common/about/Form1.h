#pragma once

#include "common/window/Form.h"

// Each program's build-time choice, defined once in its main: whether closing the About
// dialog, by OK or by its close control, ends the program.
extern const bool EndsProgramOnClose;

// The About dialog: a credit line, a home-page address, an e-mail address and OK.
// Modeless; one instance per program, loaded by ShowForm<Form1>().
class Form1 : public Form {
public:
    explicit Form1(bool endsProgramOnClose = EndsProgramOnClose);

    const FormDesign& Design() const override;

    void Command1_Click();
    void Form_Unload(std::int16_t& cancel) override;

private:
    const bool endsProgramOnClose_;
};
