#pragma once

// Xlib's types for headers, without Xlib's macros: its None, ShiftMask and KeyCode clash
// with the layer's names. Source files include Xlib after the layer's headers.
struct _XDisplay; // Display
struct _XGC;      // *GC
struct _XRegion;  // *Region
union _XEvent;    // XEvent

// Window, Pixmap, Drawable and Atom are all X resource ids.
using XResourceId = unsigned long;
