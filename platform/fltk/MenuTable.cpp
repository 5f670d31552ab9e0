#include "platform/fltk/MenuTable.h"

#include <FL/Enumerations.H>

#include "platform/rules/KeyCodes.h"

MenuTable::MenuTable(const std::vector<MenuItem>& menu, ListenerGate& gate) : gate_(gate)
{
    Add(menu, true);
}

void MenuTable::Add(const std::vector<MenuItem>& menu, bool topLevel)
{
    for (const MenuItem& entry : menu) {
        const char* caption = captions_.emplace_back(entry.caption).c_str();
        Fl_Menu_Item item{};
        item.text = caption;
        if (!entry.items.empty()) {
            // A dropdown: the toolkit opens it on Alt and its '&' letter by itself, and
            // picks its items by their letter alone while it is open.
            item.flags = FL_SUBMENU;
            items_.push_back(item);
            Add(entry.items, false);
            continue;
        }
        item.callback_ = &MenuTable::Chosen;
        item.user_data_ = &commands_.emplace_back(Command{&gate_, entry.onClick});
        if (topLevel) {
            // A command on the bar itself answers Alt and its letter only through an
            // explicit shortcut; the bar draws no shortcut text for it.
            if (const char key = AccessKey(entry.caption)) {
                item.shortcut_ = FL_ALT + key;
            }
        }
        items_.push_back(item);
    }
    items_.push_back(Fl_Menu_Item{}); // the end of this level
}

void MenuTable::Chosen(Fl_Widget*, void* data)
{
    const auto& command = *static_cast<const Command*>(data);
    command.gate->Dispatch([&](WindowListener& form) { form.Command(command.handler); });
}
