#include "common/about/Form1.h"
#include "display/circles/Form2.h"
#include "platform/fltk/RunProgram.h"

// Closing the About dialog is the way to end a display.
const bool EndsProgramOnClose = true;

int main() { return RunProgram<circles::Form2>("zorv5"); }
