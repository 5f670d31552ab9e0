#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "common/window/Color.h"

class Form;

// A form's handler for a menu item, a button or a timer: a member function of the form,
// named in the design table as &PaintForm::Size1_Click.
struct Handler {
    using Member = void (Form::*)();

    Handler() = default;
    template <std::derived_from<Form> F>
    Handler(void (F::*member)()) : member(static_cast<Member>(member))
    {
    }

    explicit operator bool() const { return member != nullptr; }

    Member member = nullptr;
};

// A menu bar entry or a dropdown item. An entry with items opens a dropdown; one without
// is a command. An '&' in a caption marks the access key.
struct MenuItem {
    std::string name;
    std::string caption;
    Handler onClick{};
    std::vector<MenuItem> items{};
};

// Positions and sizes of controls are in twips, relative to the drawing area.
struct LabelDesign {
    std::string name;
    std::string text;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ButtonDesign {
    std::string name;
    std::string caption;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Handler onClick{};
};

struct TimerDesign {
    std::string name;
    int intervalMs = 0;
    bool enabled = true;
    Handler onTimer{};
};

enum class Border {
    Borderless,  // no border and no title bar
    Sizable,     // an ordinary window
    FixedDialog, // a title bar with a close control, not resizable
};

enum class StartPosition {
    WindowSystemDefault,
    CenterScreen,
};

// A form's design-time settings, one table next to its class.
struct FormDesign {
    std::string caption;
    std::optional<Color> background{}; // unset: the layer's default
    Border border = Border::Sizable;
    bool minButton = true;
    bool maxButton = true;
    bool maximized = false; // with Border::Borderless: the whole screen
    bool showInTaskbar = true;
    StartPosition startPosition = StartPosition::WindowSystemDefault;
    int clientWidth = 0; // twips, in the normal state
    int clientHeight = 0;
    std::vector<MenuItem> menu{};
    std::vector<LabelDesign> labels{};
    std::vector<ButtonDesign> buttons{};
    std::vector<TimerDesign> timers{};
    // Closed by the window system (a close request), this window ends the program.
    bool closeEndsProgram = false;
};
