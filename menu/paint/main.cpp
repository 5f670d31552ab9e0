#include "menu/paint/PaintForm.h"
#include "platform/fltk/RunProgram.h"

int main() { return RunProgram<PaintForm>("zorv2"); }
