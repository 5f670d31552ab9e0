#include "common/about/Form1.h"
#include "menu/paint/PaintForm.h"
#include "platform/fltk/RunProgram.h"

// Closing the About dialog closes only the dialog; the paint window goes on.
const bool EndsProgramOnClose = false;

int main() { return RunProgram<PaintForm>("zorv2"); }
