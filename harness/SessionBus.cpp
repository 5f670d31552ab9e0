/*
 * Opens one bus connection in the constructor and sends each request over it as a blocking call,
 * so a later call comes from the same client as an earlier one. sd-bus reports errors as negative
 * errno values, which become readable text before the failure is raised. Calls and property access
 * pass through one shared check, while name ownership handles its result itself.
 */
#include "harness/SessionBus.h"

#include <cstring>

#include "harness/Wait.h"

namespace e2e {

SessionBus::SessionBus(const std::string& address, std::source_location where) : address(address)
{
    // Each step runs only if the one before succeeded, so the first negative result reaches the
    // failure branch unchanged.
    int result = sd_bus_new(&bus);
    if (result >= 0) {
        result = sd_bus_set_address(bus, address.c_str());
    }
    if (result >= 0) {
        // Has to precede the start: it makes sd-bus say Hello to the bus, which assigns the unique
        // name.
        result = sd_bus_set_bus_client(bus, 1);
    }
    if (result >= 0) {
        result = sd_bus_start(bus);
    }
    if (result < 0) {
        // The destructor does not run for an object whose constructor did not finish, so the
        // handle is released here.
        sd_bus_unref(bus);
        Fail("cannot connect to the D-Bus bus " + address + ": " + strerror(-result), where);
    }
}

SessionBus::~SessionBus() { sd_bus_flush_close_unref(bus); }

void SessionBus::Check(int result, sd_bus_error& failure, const std::string& method)
{
    // Copied before the free below, since the text belongs to the error.
    const std::string message = failure.message ? failure.message : strerror(-result);
    sd_bus_error_free(&failure);
    if (result < 0) {
        Fail("D-Bus call " + method + " on " + address + " failed: " + message);
    }
}

std::string SessionBus::CallForPath(const std::string& service, const std::string& path,
                                    const std::string& interface, const std::string& method)
{
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int result = sd_bus_call_method(bus, service.c_str(), path.c_str(), interface.c_str(),
                                          method.c_str(), &failure, &reply, "");
    Check(result, failure, method);
    const char* text = nullptr;
    char type = 0;
    // An object path ('o') and a string ('s') both read as a char pointer, so the type found is
    // passed on.
    sd_bus_message_peek_type(reply, &type, nullptr);
    sd_bus_message_read_basic(reply, type, &text);
    // The text points into the reply, so it is copied before the unref; no text gives an empty
    // string.
    std::string answer = text ? text : "";
    sd_bus_message_unref(reply);
    return answer;
}

void SessionBus::SetProperty(const std::string& service, const std::string& path,
                             const std::string& interface, const std::string& property, bool value)
{
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    const int result = sd_bus_set_property(bus, service.c_str(), path.c_str(), interface.c_str(),
                                           property.c_str(), &failure, "b", int(value));
    Check(result, failure, "Set " + property);
}

bool SessionBus::BoolProperty(const std::string& service, const std::string& path,
                              const std::string& interface, const std::string& property)
{
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    // sd-bus stores a 'b' as an int, wider than a C++ bool.
    int value = 0;
    const int result =
        sd_bus_get_property_trivial(bus, service.c_str(), path.c_str(), interface.c_str(),
                                    property.c_str(), &failure, 'b', &value);
    Check(result, failure, "Get " + property);
    return value != 0;
}

void SessionBus::OwnName(const std::string& name)
{
    // With no flags the request does not queue: a name another client holds fails at once.
    const int result = sd_bus_request_name(bus, name.c_str(), 0);
    if (result < 0) {
        Fail("cannot own " + name + " on " + address + ": " + strerror(-result));
    }
}

bool SessionBus::HasOwner(const std::string& name)
{
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int result = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "NameHasOwner", &failure, &reply,
                                          "s", name.c_str());
    // A failed call is not raised: owned stays 0 and the answer is false.
    sd_bus_error_free(&failure);
    int owned = 0;
    if (result >= 0) {
        sd_bus_message_read(reply, "b", &owned);
    }
    sd_bus_message_unref(reply);
    return owned != 0;
}

} // namespace e2e
