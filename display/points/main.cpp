#include "display/points/Form2.h"
#include "display/points/Help.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<points::Form2>(pointsHelp, argc, argv); }
