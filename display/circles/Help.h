/*
 * Constant help text for zorv5, with a single action covering keys and mouse and the About
 * dialog's closing as the end.
 */
#pragma once

#include "common/window/CommandLine.h"

// What zorv5 says of itself on --help.
inline constexpr ProgramAction circlesActions[] = {
    {"Any key or mouse button", "opens the About dialog as it goes down; the circles go on"},
};

inline constexpr ProgramHelp circlesHelp{
    "zorv5",
    "random circle outlines on black, full screen",
    circlesActions,
    ProgramEnd::AboutClosed,
};
