#pragma once

#include <string>
#include <vector>

#include "common/window/Color.h"
#include "common/window/Form.h"

// What a display's own design says: the rest of its main window is the shell's.
struct DisplayDesign {
    std::string caption; // never seen: the window has no title bar
    Color background;
    std::vector<TimerDesign> timers{};
};

// The design of a display's main window: borderless over the whole screen, without a
// taskbar entry, and ending the program when the window system closes it.
FormDesign FullScreenDesign(DisplayDesign own);

// The base of the three displays' main forms. A display gives its design, made by
// FullScreenDesign, and overrides the input events it answers with ShowAbout; every other
// input is ignored.
class DisplayForm : public Form {
protected:
    // Shows the About dialog, or brings it to the front; closing it ends the program.
    void ShowAbout();
};
