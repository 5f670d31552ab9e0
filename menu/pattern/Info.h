/*
 * Constant data describing the pattern program: a table of menu keys and their effects, which
 * patternInfo joins to the name, summary and icon for main to pass on.
 */
#pragma once

#include "common/window/CommandLine.h"
#include "icons/zorv1_icon.h"

// What zorv1 says of itself on --help.
inline constexpr ProgramAction patternActions[] = {
    {"Alt+I (Image), C (Clear)", "erases the picture"},
    {"Alt+I (Image), L (Circle)", "draws the concentric circles"},
    {"Alt+I (Image), Y (Crystal)", "draws the nested diamonds"},
    {"Alt+C (Color)", "one of 15 colours for the figures that follow"},
    {"Alt+A (About)", "the About dialog; this also erases the picture"},
};

// The keys in the table repeat the letters after & in PatternForm's captions, as L in "Circ&le",
// and must be kept in step by hand.
inline constexpr ProgramInfo patternInfo{
    "zorv1",        "draw concentric circles and nested diamonds in a colour of your choice",
    patternActions, ProgramEnd::LastWindowClosed,
    nullptr,        zorv1Icon,
};
