#include "common/about/Form1.h"
#include "menu/pattern/PatternForm.h"
#include "platform/fltk/RunProgram.h"

const bool EndsProgramOnClose = false;

int main()
{
    return RunProgram<PatternForm>("zorv1");
}
