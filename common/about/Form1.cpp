/*
 * Lays out the About dialog as a constant table, with the OK button bound to Command1_Click. That
 * handler and Form_Unload both consult the flag fixed at construction to decide whether the
 * program ends too.
 */
#include "common/about/Form1.h"

#include "common/window/Program.h"

namespace {

const FormDesign design{
    .caption = "About",
    // Background and font are the layer's defaults.
    .border = Border::FixedDialog,
    .minButton = false,
    .maxButton = false,
    .showInTaskbar = false,
    .startPosition = StartPosition::CenterScreen,
    .clientWidth = 4680,
    .clientHeight = 2160,
    .labels =
        {
            // The credit line sits in the free band above the addresses.
            {"Label1", "The zorv graphics programs", 240, 240, 4215, 255},
            {"Label2", "https://www.example.org/zorv/", 240, 600, 4215, 255},
            {"Label3", "me@example.org", 1320, 960, 1935, 255},
        },
    .buttons = {{"Command1", "&OK", 1920, 1440, 855, 375, &Form1::Command1_Click}},
};

} // namespace

Form1::Form1(bool endsProgramOnClose) : endsProgramOnClose_(endsProgramOnClose) {}

// The table has static storage, so the returned reference stays valid after the form is gone.
const FormDesign& Form1::Design() const { return design; }

void Form1::Command1_Click()
{
    UnloadForm<Form1>();
    if (endsProgramOnClose_) {
        EndProgram();
    }
}

void Form1::Form_Unload(std::int16_t& /*cancel*/)
{
    if (endsProgramOnClose_) {
        EndProgram();
    }
}
