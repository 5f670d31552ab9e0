/*
 * Reads a property in one request and copies its items out, so callers never own Xlib's buffer.
 */
#include "platform/x11/WindowProperty.h"

#include <X11/Xlib.h>

std::vector<long> PropertyLongs(Display* display, XResourceId window, XResourceId property,
                                XResourceId type, long most)
{
    std::vector<long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, AnyPropertyType, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // Any type was asked for, so the type is checked here; Xlib hands format 32 over as longs,
        // even 64-bit ones.
        if (format == 32 && actual == type) {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        // Freed on a mismatch too.
        XFree(data);
    }
    return values;
}
