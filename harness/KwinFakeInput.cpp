/*
 * Sends pointer, button, wheel and key requests to kwin over a Wayland connection of its own. The
 * constructor connects the socket, finds the fake-input global in the registry, checks its version
 * and authenticates; the input methods rely on that having succeeded. State owns the connection
 * and its objects, and cleans up a half-finished construction too.
 */
#include "harness/KwinFakeInput.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fake-input-client-protocol.h"
#include "harness/Wait.h"

namespace e2e {

struct KwinFakeInput::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    org_kde_kwin_fake_input* input = nullptr;
    unsigned version = 0;

    // The objects belong to the connection, so they go before it. Those never made are still null
    // and are skipped.
    ~State()
    {
        if (input) {
            org_kde_kwin_fake_input_destroy(input);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        if (display) {
            wl_display_disconnect(display);
        }
    }

    // Called from within RoundTrip for each global kwin announces. The version bound may not
    // exceed the one offered: an offer of 5 is bound as 4, an offer of 3 as 3, which the
    // constructor then refuses.
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version)
    {
        auto* state = static_cast<State*>(data);
        if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
            state->version = std::min<unsigned>(version, 4);
            state->input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
                registry, name, &org_kde_kwin_fake_input_interface, state->version));
        }
    }
    // libwayland needs a function for this event even though nothing is done.
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}

    void RoundTrip()
    {
        if (wl_display_roundtrip(display) < 0) {
            Fail("kwin's Wayland connection broke: " + std::string(strerror(errno)));
        }
    }
};

KwinFakeInput::KwinFakeInput(const std::string& socket, std::source_location where)
    : state(std::make_unique<State>())
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds leaves the zeroed last byte as terminator.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Read before close, which may change errno.
        const std::string reason = strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        Fail("cannot connect to kwin's Wayland socket " + socket + ": " + reason, where);
    }
    // libwayland takes over the descriptor here, so it is not closed below.
    state->display = wl_display_connect_to_fd(fd);
    if (!state->display) {
        Fail("no Wayland connection on " + socket, where);
    }
    // Static because libwayland keeps the pointer, not a copy.
    static const wl_registry_listener listener{&State::Global, &State::GlobalRemove};
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &listener, state.get());
    state->RoundTrip();
    if (!state->input || state->version < 4) {
        Fail("kwin offers no fake input of version 4 (keys) on " + socket, where);
    }
    org_kde_kwin_fake_input_authenticate(state->input, "zorv end-to-end tests",
                                         "input sent as a user's");
    state->RoundTrip();
}

// Defined here, where State is a complete type, as unique_ptr needs to delete it.
KwinFakeInput::~KwinFakeInput() = default;

void KwinFakeInput::MoveTo(int x, int y)
{
    org_kde_kwin_fake_input_pointer_motion_absolute(state->input, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    state->RoundTrip();
}

void KwinFakeInput::Button(unsigned code, bool down)
{
    org_kde_kwin_fake_input_button(state->input, code, down ? 1 : 0);
    state->RoundTrip();
}

void KwinFakeInput::Wheel(int steps)
{
    // 15 is one notch of a wheel, as libinput reports it.
    org_kde_kwin_fake_input_axis(state->input, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                 wl_fixed_from_int(15 * steps));
    state->RoundTrip();
}

void KwinFakeInput::Key(unsigned code, bool down)
{
    org_kde_kwin_fake_input_keyboard_key(state->input, code, down ? 1 : 0);
    state->RoundTrip();
}

} // namespace e2e
