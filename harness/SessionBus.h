#pragma once

#include <systemd/sd-bus.h>

#include <source_location>
#include <string>

namespace e2e {

// One connection to a D-Bus bus by its address, kept for as long as the object lives: the
// compositors tie a remote-input session to the connection that made it, and end the session
// when that connection goes.
//
//     SessionBus bus(address);
//     const std::string session = bus.CallForPath("org.gnome.Mutter.RemoteDesktop",
//         "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession");
//     bus.Call(service, session, "org.gnome.Mutter.RemoteDesktop.Session", "Start", "");
class SessionBus {
public:
    explicit SessionBus(const std::string& address,
                        std::source_location where = std::source_location::current());
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    ~SessionBus();

    // A method call with arguments as sd-bus writes them (`signature` then the values); fails
    // naming the error the service answered with. The reply is dropped.
    template <class... Args>
    void Call(const std::string& service, const std::string& path, const std::string& interface,
              const std::string& method, const char* signature, Args... args)
    {
        sd_bus_error failure = SD_BUS_ERROR_NULL;
        const int result =
            sd_bus_call_method(bus, service.c_str(), path.c_str(), interface.c_str(),
                               method.c_str(), &failure, nullptr, signature, args...);
        Check(result, failure, method);
    }
    // A call without arguments that answers with one object path, or one string.
    std::string CallForPath(const std::string& service, const std::string& path,
                            const std::string& interface, const std::string& method);
    // Sets a boolean property.
    void SetProperty(const std::string& service, const std::string& path,
                     const std::string& interface, const std::string& property, bool value);
    // Reads a boolean property.
    bool BoolProperty(const std::string& service, const std::string& path,
                      const std::string& interface, const std::string& property);
    // Owns a well-known name on the bus, as the tool the service grants a call to does.
    void OwnName(const std::string& name);
    // Whether some client owns the name now.
    bool HasOwner(const std::string& name);

    // For a call whose arguments or reply the ones above do not cover.
    sd_bus* Handle() const { return bus; }

private:
    // Fails naming the service's answer where the call failed; frees the error either way.
    void Check(int result, sd_bus_error& failure, const std::string& method);

    sd_bus* bus = nullptr;
    std::string address;
};

} // namespace e2e
