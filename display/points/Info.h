/*
 * Constant help data for the dots display, passed by main to RunDisplay.
 */
#pragma once

#include "common/window/CommandLine.h"
#include "icons/zorv6_icon.h"

// What zorv6 says of itself on --help.
inline constexpr ProgramAction pointsActions[] = {
    {"A key that types a character",
     "opens the About dialog; arrows, function keys, Shift do nothing"},
    {"A click on the screen", "opens the About dialog"},
};

// The note on processor load matches Form2::Form_Activate, which loops without end, plotting one
// dot per pump.
inline constexpr ProgramInfo pointsInfo{
    "zorv6",
    "random coloured dots on black, full screen",
    pointsActions,
    ProgramEnd::AboutClosed,
    "it draws as fast as the machine goes, keeping a processor core busy until it ends",
    zorv6Icon,
    true,
};
