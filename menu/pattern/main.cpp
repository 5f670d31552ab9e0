#include "menu/pattern/Help.h"
#include "menu/pattern/PatternForm.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<PatternForm>(patternHelp, argc, argv); }
