#include "common/about/Form1.h"
#include "display/tunnel/TunnelForm.h"
#include "platform/fltk/RunProgram.h"

// Closing the About dialog is the way to end a display.
const bool EndsProgramOnClose = true;

int main() { return RunProgram<tunnel::TunnelForm>("zorv9"); }
