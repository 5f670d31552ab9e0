#include "display/circles/Form2.h"
#include "platform/fltk/RunProgram.h"

int main() { return RunProgram<circles::Form2>("zorv5"); }
