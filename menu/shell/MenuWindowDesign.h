#pragma once

#include <string>
#include <vector>

#include "common/window/FormDesign.h"

// What a menu program's own design says: the rest of its main window is shared.
struct MenuDesign {
    std::string caption;
    std::vector<MenuItem> menu;
};

// The design of a menu program's main window: an ordinary sizable window on black with a
// taskbar entry, started maximized where the window system places it, 4680 x 3195 twips
// when restored.
FormDesign MenuWindowDesign(MenuDesign own);
