#pragma once

#include "common/window/Form.h"

// The About dialog: a credit line, a home-page address, an e-mail address and OK.
// Modeless; one instance per program, loaded by ShowForm<Form1>(EndsProgramOnClose).
class Form1 : public Form {
public:
    // Whether closing the dialog, by OK or by its close control, ends the program: each
    // program's build-time choice, stated once where its main form shows the dialog.
    explicit Form1(bool endsProgramOnClose);

    const FormDesign& Design() const override;

    void Command1_Click();
    void Form_Unload(std::int16_t& cancel) override;

private:
    const bool endsProgramOnClose_;
};
