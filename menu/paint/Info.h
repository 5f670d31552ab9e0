/*
 * Constant data describing the paint program: a table of user actions and their effects, which
 * paintInfo joins to the name, summary and icon for main to pass on.
 */
#pragma once

#include "common/window/CommandLine.h"
#include "icons/zorv2_icon.h"

// What zorv2 says of itself on --help.
inline constexpr ProgramAction paintActions[] = {
    {"Drag with a button held", "paints a dot of the brush at each position of the pointer"},
    {"Alt+L (Clear)", "erases the picture"},
    {"Alt+B (Brush), 1 to 5", "brush size 3, 6, 9, 12 or 15 pixels, for the marks that follow"},
    {"Alt+C (Color)", "one of 15 colours for the marks that follow"},
    {"Alt+A (About)", "the About dialog; this also erases the picture"},
};

// The table is plain text: a pen width changed in PaintForm must be changed there too.
inline constexpr ProgramInfo paintInfo{
    "zorv2",      "paint with the mouse in fifteen colours and five brush sizes",
    paintActions, ProgramEnd::LastWindowClosed,
    nullptr,      zorv2Icon,
};
