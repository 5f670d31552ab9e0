/*
 * Starts the dots display by handing its form and help data to RunDisplay.
 */
#include "display/points/Form2.h"
#include "display/points/Info.h"
#include "display/shell/RunDisplay.h"

int main(int argc, char** argv) { return RunDisplay<points::Form2>(pointsInfo, argc, argv); }
