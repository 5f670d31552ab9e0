#pragma once

// Sets the toolkit's options to the values the layer relies on, without the toolkit reading
// its preferences files: asked for an option first, it would read (and, as root, create and
// truncate) /etc/fltk and ~/.fltk preferences at that moment, and setting one asks first.
// Call before any window is made.
void SetToolkitOptions();
