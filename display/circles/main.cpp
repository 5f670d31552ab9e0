/*
 * Starts the circles display by handing its form and help data to RunDisplay.
 */
#include "display/circles/Form2.h"
#include "display/circles/Info.h"
#include "display/shell/RunDisplay.h"

int main(int argc, char** argv) { return RunDisplay<circles::Form2>(circlesInfo, argc, argv); }
