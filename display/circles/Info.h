/*
 * Constant help data for the random-circle display: the inputs it answers and the ProgramInfo that
 * main hands to RunDisplay.
 */
#pragma once

#include "common/window/CommandLine.h"
#include "icons/zorv5_icon.h"

// What zorv5 says of itself on --help.
inline constexpr ProgramAction circlesActions[] = {
    {"Any key or mouse button",
     "opens the About dialog as it goes down (turning the wheel does not); the circles go on"},
};

inline constexpr ProgramInfo circlesInfo{
    "zorv5",        "random circle outlines on black, full screen",
    circlesActions, ProgramEnd::AboutClosed,
    nullptr,        zorv5Icon,
    true,
};
