/*
 * Constant help data for the tunnel display, passed by main to RunDisplay.
 */
#pragma once

#include "common/window/CommandLine.h"
#include "icons/zorv9_icon.h"

// What zorv9 says of itself on --help.
inline constexpr ProgramAction tunnelActions[] = {
    {"A key that types a character", "opens the About dialog as it goes down"},
    {"Any other key (arrows, Shift)", "opens the About dialog when it is released"},
    {"Any mouse button", "opens the About dialog as it goes down (turning the wheel does not)"},
};

// The flashing comes from TunnelForm::Form_Activate: StepColor moves each step one palette entry
// per frame, so step 0 goes from 0 to 14 and back to 0.
inline constexpr ProgramInfo tunnelInfo{
    "zorv9",
    "a tunnel of colour-cycling rectangles and diamonds, full screen",
    tunnelActions,
    ProgramEnd::AboutClosed,
    "it flashes the whole screen in changing colours, many times a second",
    zorv9Icon,
    true,
};
