#include "display/tunnel/Help.h"
#include "display/tunnel/TunnelForm.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<tunnel::TunnelForm>(tunnelHelp, argc, argv); }
