/*
 * Sends pointer motion, buttons and wheel notches to sway as a virtual pointer device, over a
 * Wayland connection of its own. The constructor connects, finds the manager among the globals
 * sway announces and creates the pointer from it. Each input call then queues its event and ends
 * in State::Frame, which closes the group and waits for sway to process it.
 */
#include "harness/SwayVirtualPointer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "harness/Wait.h"
#include "virtual-pointer-client-protocol.h"

namespace e2e {

// Owns the connection and the objects made on it. Each stays null until acquired, so a constructor
// that throws halfway still cleans up exactly what exists. The destructor goes in reverse order,
// because the objects must be gone before their connection is closed.
struct SwayVirtualPointer::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    // The events' times, in milliseconds, rising as a device's do.
    unsigned time = 0;

    ~State()
    {
        if (pointer) {
            zwlr_virtual_pointer_v1_destroy(pointer);
        }
        if (manager) {
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        if (display) {
            wl_display_disconnect(display);
        }
    }

    // Runs during the constructor's first round trip, once for each global announced. Other
    // interfaces are ignored, so `manager` stays null if sway does not offer this one.
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t)
    {
        auto* state = static_cast<State*>(data);
        if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
            state->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}

    void Frame()
    {
        // The frame marks the events sent so far as belonging together. The round trip then
        // flushes them and returns once sway has handled them.
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            Fail("sway's Wayland connection broke: " + std::string(strerror(errno)));
        }
    }
};

SwayVirtualPointer::SwayVirtualPointer(const std::string& socket, int width, int height,
                                       std::source_location where)
    : state(std::make_unique<State>())
{
    state->width = static_cast<unsigned>(width);
    state->height = static_cast<unsigned>(height);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Copied before close, which may overwrite errno.
        const std::string reason = strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        Fail("cannot connect to sway's Wayland socket " + socket + ": " + reason, where);
    }
    // The connection owns the descriptor from here on, also on failure, so it is not closed
    // separately.
    state->display = wl_display_connect_to_fd(fd);
    if (!state->display) {
        Fail("no Wayland connection on " + socket, where);
    }
    // Static because libwayland keeps the pointer rather than a copy of the listener.
    static const wl_registry_listener listener{&State::Global, &State::GlobalRemove};
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &listener, state.get());
    if (wl_display_roundtrip(state->display) < 0 || !state->manager) {
        Fail("sway offers no virtual pointer on " + socket, where);
    }
    // On the default seat.
    state->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(state->manager, nullptr);
    // Creating the object only queues a request; a refusal shows up as an error on this round
    // trip.
    if (wl_display_roundtrip(state->display) < 0) {
        Fail("sway refused a virtual pointer on " + socket, where);
    }
}

// Defined here, where State is complete and the unique_ptr can delete it.
SwayVirtualPointer::~SwayVirtualPointer() = default;

void SwayVirtualPointer::MoveTo(int x, int y)
{
    // The position is sent as a share of the extent given at construction: x = 960 of 1920 is
    // halfway across.
    zwlr_virtual_pointer_v1_motion_absolute(state->pointer, ++state->time,
                                            static_cast<unsigned>(x), static_cast<unsigned>(y),
                                            state->width, state->height);
    state->Frame();
}

void SwayVirtualPointer::Button(unsigned code, bool down)
{
    zwlr_virtual_pointer_v1_button(state->pointer, ++state->time, code,
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED
                                        : WL_POINTER_BUTTON_STATE_RELEASED);
    state->Frame();
}

void SwayVirtualPointer::Wheel(int steps)
{
    // 15 is one notch of a wheel, as libinput reports it.
    zwlr_virtual_pointer_v1_axis_source(state->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    // Two steps send a distance of 30 and a count of 2, and minus one sends -15 and -1, which
    // scrolls up. The source above falls in the same frame, so it describes this scroll.
    zwlr_virtual_pointer_v1_axis_discrete(state->pointer, ++state->time,
                                          WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_int(15 * steps), steps);
    state->Frame();
}

} // namespace e2e
