#include "display/tunnel/TunnelForm.h"
#include "platform/fltk/RunProgram.h"

int main() { return RunProgram<tunnel::TunnelForm>("zorv9"); }
