#pragma once

#include <functional>
#include <utility>

#include "common/window/Platform.h"

// The one way from a window's widgets, menus and timers to its form. A handler may close
// its own window from inside, even from inside PumpEvents; the window's widgets then
// stay alive until the last handler that came through here has returned.
class ListenerGate {
public:
    ListenerGate(WindowListener& listener, std::function<void()> release)
        : listener_(&listener), release_(std::move(release))
    {
    }
    ListenerGate(const ListenerGate&) = delete;
    ListenerGate& operator=(const ListenerGate&) = delete;

    // Calls the form unless the window was closed; false when it is closed afterwards, so
    // the caller touches nothing more of the window.
    template <class Call>
    bool Dispatch(Call&& call)
    {
        if (listener_ == nullptr) {
            return false;
        }
        ++depth_;
        call(*listener_);
        --depth_;
        const bool open = listener_ != nullptr;
        if (!open && depth_ == 0) {
            release_();
        }
        return open;
    }

    // The form is done with the window: nothing more reaches it. The widgets are released
    // now, or when the handlers still running have returned.
    void Close()
    {
        listener_ = nullptr;
        if (depth_ == 0) {
            release_();
        }
    }

    bool IsOpen() const { return listener_ != nullptr; }

private:
    WindowListener* listener_;
    std::function<void()> release_;
    int depth_ = 0;
};
