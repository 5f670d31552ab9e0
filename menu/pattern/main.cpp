/*
 * Runs the pattern program: RunProgram gets PatternForm and patternInfo, and its result becomes
 * the exit status.
 */
#include "menu/pattern/Info.h"
#include "menu/pattern/PatternForm.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<PatternForm>(patternInfo, argc, argv); }
