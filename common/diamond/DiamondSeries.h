#pragma once

#include <cstdint>
#include <functional>

#include "common/window/Form.h"

// The colour of step k (0, 2, ..., 50) of the series.
using DiamondColorRule = std::function<Color(std::int16_t k)>;

// Draws 26 nested diamonds about (cx, cy), in pixels, from the centre point out to the one
// joining the midpoints of the drawing area's sides. The pen colour is set after each
// diamond, so the first one keeps the caller's colour and the rule's colour for the last
// step is the pen colour left behind. Uses the form's pen width; lets no events through.
void DiamondSeries(Form& form, float cx, float cy, const DiamondColorRule& colorOf);
