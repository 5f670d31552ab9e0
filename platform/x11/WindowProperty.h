#pragma once

#include <vector>

#include "platform/x11/XTypes.h"

// A window property of 32-bit items as the server has it, at most `most` of them; empty where
// it is missing or not of the given type. Asked for in any type, as the toolkit reads the
// window states: the same request as the toolkit's, whose reply either may take from the other
// (RepliesAhead).
std::vector<long> PropertyLongs(_XDisplay* display, XResourceId window, XResourceId property,
                                XResourceId type, long most = 64);
