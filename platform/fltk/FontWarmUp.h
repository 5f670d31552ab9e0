#pragma once

// The font library reads its whole configuration the first time a font is looked up:
// some 15 ms here, which a window with a menu bar or labels would otherwise spend before
// its first picture. Read on a thread of its own from the moment such a window is made, it
// is mostly done by the time the window manager has mapped the window.
namespace font_warm_up {

// Once; later calls do nothing. Not while the locale may still change: the reading must
// not see it change.
void Start();
// Returns once the configuration has been read (at once if it never started).
void WaitUntilRead();

} // namespace font_warm_up
