/*
 * Runs TunnelForm through RunProgram and returns its result as exit status.
 */
#include "display/tunnel/Info.h"
#include "display/tunnel/TunnelForm.h"
#include "platform/fltk/RunProgram.h"

int main(int argc, char** argv) { return RunProgram<tunnel::TunnelForm>(tunnelInfo, argc, argv); }
