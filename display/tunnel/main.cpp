/*
 * Starts the tunnel display by handing its form and help data to RunDisplay.
 */
#include "display/tunnel/Info.h"
#include "display/tunnel/TunnelForm.h"
#include "display/shell/RunDisplay.h"

int main(int argc, char** argv) { return RunDisplay<tunnel::TunnelForm>(tunnelInfo, argc, argv); }
