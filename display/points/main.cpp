/*
 * Hands points::Form2 and its description to RunProgram, whose result becomes the exit status.
 */
#include "display/points/Form2.h"
#include "display/points/Info.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<points::Form2>(pointsInfo, argc, argv); }
