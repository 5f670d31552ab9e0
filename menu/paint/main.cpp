/*
 * Runs the paint program: RunProgram gets PaintForm and paintInfo, and its result becomes the exit
 * status.
 */
#include "menu/paint/Info.h"
#include "menu/paint/PaintForm.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<PaintForm>(paintInfo, argc, argv); }
