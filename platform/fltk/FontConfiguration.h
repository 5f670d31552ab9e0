#pragma once

#include "common/window/FormDesign.h"

// The font library reads its whole configuration (some fifty files, most of a menu program's
// start) the first time a font is looked up, before a window's first text can be drawn. It is
// read on a thread of its own from the moment the display is open, for a program whose main
// window shows text (and otherwise from the first window with text), while the window is
// created, mapped and taken on by the window manager.
//
// The thread calls the font library alone, whose set-up is safe from any thread; the layer,
// the toolkit and Xlib stay on the main thread. The main thread waits for it before the
// toolkit's first font, and the process before it ends (std::exit, the end of main), so no
// exit runs while the font library is half read.
void StartReadingFontConfiguration();
// Whether a window of this design shows text: a menu bar, labels or buttons.
bool ShowsText(const FormDesign& design);
void WaitForFontConfiguration();
