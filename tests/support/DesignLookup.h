#pragma once

#include <string>
#include <vector>

#include "common/window/FormDesign.h"

// The menu item of this object name anywhere in a menu tree, or nullptr.
inline const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, const std::string& name)
{
    for (const MenuItem& item : items) {
        if (item.name == name) {
            return &item;
        }
        if (const MenuItem* found = FindMenuItem(item.items, name)) {
            return found;
        }
    }
    return nullptr;
}
