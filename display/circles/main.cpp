/*
 * Hands circles::Form2 and its description to RunProgram, whose result becomes the exit status.
 */
#include "display/circles/Form2.h"
#include "display/circles/Info.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<circles::Form2>(circlesInfo, argc, argv); }
