#include "display/points/Form2.h"
#include "platform/fltk/RunProgram.h"

int main() { return RunProgram<points::Form2>("zorv6"); }
