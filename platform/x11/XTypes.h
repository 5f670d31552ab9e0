#pragma once

// Xlib's types for headers, without Xlib itself: a header that names them does not bring
// Xlib's macros into every file that includes it.
struct _XDisplay; // Display
struct _XGC;      // *GC
struct _XRegion;  // *Region
union _XEvent;    // XEvent

// Window, Pixmap, Drawable and Atom are all X resource ids.
using XResourceId = unsigned long;
