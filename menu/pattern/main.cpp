#include "menu/pattern/PatternForm.h"
#include "platform/fltk/RunProgram.h"

int main() { return RunProgram<PatternForm>("zorv1"); }
