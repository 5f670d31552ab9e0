#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "harness/WindowInspector.h"

namespace e2e {

using KeySymbol = unsigned long; // an X keysym, as <X11/keysym.h> names them (XK_Escape...)

// FLTK merges pointer motion that arrives in one burst, so drags space their moves this far apart.
inline constexpr Duration kMotionInterval = 16ms;

// Synthetic mouse and keyboard input through XTest: the X server treats it as a user's, so it
// goes to whatever window is under the pointer or has the focus. Each call returns once the
// server has processed the event. On a Wayland desktop it goes through the compositor's own
// remote input instead, as a user's arrives there (WaylandCompositor).
//
//     InputDriver input = display.Input();
//     input.Drag(main, {{10, 40}, {200, 40}, {200, 300}});   // points inside the client area
//     input.ClickAt(main, {50, 60}, 3);
//     input.Tap("Escape");
//     input.Chord({"Alt_L", "f"});                           // Alt+F: press in order, release
//     reversed input.Type("Hello 42");
class InputDriver {
public:
    explicit InputDriver(const VirtualDisplay& display);

    void MoveTo(Point onRoot);
    void MoveTo(XWindow window, Point inClient); // relative to the client area's top-left
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(int button = 1);
    void ClickAt(Point onRoot, int button = 1);
    void ClickAt(XWindow window, Point inClient, int button = 1);

    // Button down at the first point, a move to each next one `interval` apart, up at the last.
    void Drag(const std::vector<Point>& onRoot, int button = 1,
              Duration interval = kMotionInterval);
    void Drag(XWindow window, const std::vector<Point>& inClient, int button = 1,
              Duration interval = kMotionInterval);
    // The points from `from` to `to` in `steps` equal moves.
    static std::vector<Point> Line(Point from, Point to, int steps);

    // Keys by keysym or by keysym name ("a", "7", "Escape", "Return", "space", "Left", "F1",
    // "Shift_L", "Alt_L"). A keysym that needs Shift on the server's keymap gets it.
    void KeyDown(KeySymbol key);
    void KeyUp(KeySymbol key);
    void Tap(KeySymbol key);
    void KeyDown(const std::string& name);
    void KeyUp(const std::string& name);
    void Tap(const std::string& name);
    void Chord(std::initializer_list<std::string> names);
    void Type(const std::string& text); // printable ASCII and '\n' (Return)

    static KeySymbol Key(const std::string& name); // fails on an unknown name

private:
    struct KeyStroke {
        unsigned keycode;
        bool shifted;
    };
    KeyStroke Stroke(KeySymbol key) const;
    void SendKey(unsigned keycode, bool down);
    void Settle(); // the server has taken the event; a short gap keeps events apart

    const VirtualDisplay& display;
};

} // namespace e2e
