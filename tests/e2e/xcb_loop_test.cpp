// The new X layer's loop, in this process over an xcb connection to a server of the test's
// own: messages sent to its window by another connection, timers between them, a pump inside
// a handler, the end from inside a nested pump and a server killed under the loop (the last
// two in a child of the test, which they end: forked as it stands, beside the harness's thread
// that reads the server's output, which the child never touches).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/VirtualDisplay.h"
#include "platform/xcb/Loop.h"
#include "tests/e2e/support/XcbClient.h"

namespace {

using namespace e2e;

const xcb_screen_t& FirstScreen(xcb_connection_t* connection)
{
    return *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

xcb_atom_t Intern(xcb_connection_t* connection, const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// A bare xcb connection as the loop reads it, without the layer's connection and its start.
class BareConnection final : public LoopConnection {
public:
    explicit BareConnection(xcb_connection_t* connection) : connection_(connection) {}

    int Descriptor() override { return xcb_get_file_descriptor(connection_); }
    xcb_generic_event_t* ReadEvent() override { return xcb_poll_for_event(connection_); }
    xcb_generic_event_t* QueuedEvent() override { return xcb_poll_for_queued_event(connection_); }
    void Flush() override { xcb_flush(connection_); }
    void RoundTrip() override
    {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    bool Lost() override { return xcb_connection_has_error(connection_) != 0; }

private:
    xcb_connection_t* connection_;
};

// The loop on a connection of its own, with a window that the other connection's messages go
// to (sent with no event mask, they reach the window's creator alone).
class LoopOnServer final : public EventHandler {
public:
    explicit LoopOnServer(const std::string& display, LoopHooks hooks = {})
        : connection_(ConnectOrFail(display)), source_(connection_), loop(source_, std::move(hooks))
    {
        window = xcb_generate_id(connection_);
        xcb_create_window(connection_, 0, window, FirstScreen(connection_).root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection_);
        loop.AddHandler(*this);
    }
    ~LoopOnServer() { xcb_disconnect(connection_); }

    bool Handle(const xcb_generic_event_t& event) override
    {
        if ((event.response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.window != window) {
            return false;
        }
        ++received;
        onMessage(static_cast<int>(message.data.data32[0]));
        return true;
    }

    xcb_connection_t* Connection() const { return connection_; }

private:
    xcb_connection_t* connection_;
    BareConnection source_;

public:
    Loop loop;
    xcb_window_t window = 0;
    int received = 0;
    std::function<void(int)> onMessage = [](int) {};
};

// Another client, sending numbered messages to the loop's window.
class Sender {
public:
    Sender(const std::string& display, xcb_window_t to) : connection_(ConnectOrFail(display)), to_(to) {}
    ~Sender() { xcb_disconnect(connection_); }

    void Send(int number)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to_;
        message.type = XCB_ATOM_INTEGER;
        message.data.data32[0] = static_cast<std::uint32_t>(number);
        xcb_send_event(connection_, 0, to_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // Returns once the server has handled what was sent: the messages are on their way.
    void Sync()
    {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t to_;
};

// Ends a loop that would otherwise wait for ever: a test that fails, not one that hangs.
constexpr double hangGuardSeconds = 30;

class XcbLoopOnServer : public testing::Test {
protected:
    XcbLoopOnServer() : display({.windowManager = false}) {}

    VirtualDisplay display;
};

struct Turns {
    LoopOnServer& on;
    Sender& sender;
    std::vector<std::string> log = {};
    int next = 1;
    bool hung = false;

    static void Tick(void* turns)
    {
        auto& self = *static_cast<Turns*>(turns);
        self.log.push_back("tick " + std::to_string(self.next));
        self.sender.Send(self.next++);
    }
    static void HangGuard(void* turns) { static_cast<Turns*>(turns)->hung = true; }
};

// Each message asks for a timer, whose run sends the next message: the loop must wake for
// the descriptor and for the timer in turn, never sleeping through either.
TEST_F(XcbLoopOnServer, WakesForMessagesAndTimersInTurn)
{
    LoopOnServer on(display.Name());
    Sender sender(display.Name(), on.window);
    Turns turns{on, sender};
    on.onMessage = [&](int number) {
        turns.log.push_back("message " + std::to_string(number));
        on.loop.Add(0.01, &Turns::Tick, &turns);
    };
    on.loop.Add(0.01, &Turns::Tick, &turns);
    on.loop.Add(hangGuardSeconds, &Turns::HangGuard, &turns);
    on.loop.RunEventLoop([&] { return on.received < 4 && !turns.hung; });
    EXPECT_FALSE(turns.hung);
    EXPECT_EQ(turns.log, (std::vector<std::string>{"tick 1", "message 1", "tick 2", "message 2",
                                                   "tick 3", "message 3", "tick 4", "message 4"}));
}

// A handler that pumps until the next message has come, as a form's long loop does: its pumps
// run the timer that sends it and hand the message on, inside.
TEST_F(XcbLoopOnServer, PumpInsideAHandlerRunsTimersAndHandsOnMessages)
{
    LoopOnServer on(display.Name());
    Sender sender(display.Name(), on.window);
    Turns turns{on, sender};
    on.loop.Add(hangGuardSeconds, &Turns::HangGuard, &turns);
    int depth = 0;
    on.onMessage = [&](int number) {
        turns.log.push_back("message " + std::to_string(number) + " at depth " +
                            std::to_string(depth));
        if (number == 1) {
            ++depth;
            on.loop.Add(0.01, &Turns::Tick, &turns);
            while (on.received < 2 && !turns.hung) {
                on.loop.PumpEvents();
            }
            --depth;
            turns.log.push_back("message 1 handled");
        }
    };
    turns.next = 1;
    Turns::Tick(&turns);
    on.loop.RunEventLoop([&] { return on.received < 2 && !turns.hung; });
    EXPECT_FALSE(turns.hung);
    EXPECT_EQ(turns.log, (std::vector<std::string>{"tick 1", "message 1 at depth 0", "tick 2",
                                                   "message 2 at depth 1", "message 1 handled"}));
    EXPECT_GT(on.loop.Counted().pumps, 0u);
}

// Ended from a handler inside a nested pump: a property set just before, never flushed by
// the test, is on the server once the process has gone, and the status is 0.
TEST_F(XcbLoopOnServer, EndFromANestedPumpSendsWhatWasAskedFirst)
{
    const std::string name = display.Name();
    EXPECT_EXIT(
        {
            LoopOnServer on(name);
            Sender sender(name, on.window);
            const xcb_atom_t ended = Intern(on.Connection(), "ZORV_LOOP_ENDED");
            on.onMessage = [&](int number) {
                if (number == 1) {
                    for (;;) {
                        on.loop.PumpEvents();
                    }
                }
                const std::uint32_t value = 1;
                xcb_change_property(on.Connection(), XCB_PROP_MODE_REPLACE,
                                    FirstScreen(on.Connection()).root, ended, XCB_ATOM_CARDINAL, 32,
                                    1, &value);
                on.loop.EndProgram();
            };
            sender.Send(1);
            sender.Send(2);
            on.loop.Add(
                hangGuardSeconds, [](void*) { _exit(3); }, nullptr);
            on.loop.RunEventLoop([] { return true; });
            _exit(4);
        },
        testing::ExitedWithCode(0), "");

    xcb_connection_t* reader = ConnectOrFail(name);
    auto* property = xcb_get_property_reply(reader,
                                            xcb_get_property(reader, 0, FirstScreen(reader).root,
                                                             Intern(reader, "ZORV_LOOP_ENDED"),
                                                             XCB_ATOM_CARDINAL, 0, 1),
                                            nullptr);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(xcb_get_property_value_length(property), 4);
    std::free(property);
    xcb_disconnect(reader);
}

// The server killed while the loop waits for a timer far off: the loss is said once, through
// the hook, and the process ends with status 1 at once.
TEST_F(XcbLoopOnServer, ServerKilledUnderTheLoopEndsItWithStatusOne)
{
    const std::string name = display.Name();
    static pid_t server = 0;
    server = display.ServerProcess().Pid();
    EXPECT_EXIT(
        {
            static int said = 0;
            LoopOnServer on(name, {.connectionLost = [] {
                                const std::string line =
                                    "loop: lost the server (" + std::to_string(++said) + ")\n";
                                [[maybe_unused]] const ssize_t written =
                                    write(STDERR_FILENO, line.data(), line.size());
                            }});
            on.loop.Add(
                0.01, [](void*) { kill(server, SIGKILL); }, nullptr);
            on.loop.Add(
                hangGuardSeconds, [](void*) { _exit(3); }, nullptr);
            on.loop.RunEventLoop([] { return true; });
            _exit(4);
        },
        testing::ExitedWithCode(1), "^loop: lost the server \\(1\\)\n$");
    display.KillServer(); // reaps it
}

} // namespace

namespace {

// The loop on the layer's connection: its window made before the start, so that messages
// can come while the start waits.
struct LoopOnLayerConnection final : EventHandler {
    explicit LoopOnLayerConnection(const std::string& display)
        : connection("zorv-loop-test", display.c_str())
    {
        window = xcb_generate_id(connection);
        xcb_create_window(connection, 0, window, connection.Root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection);
    }

    bool Handle(const xcb_generic_event_t& event) override
    {
        if ((event.response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (message.window == window) {
                numbers.push_back(static_cast<int>(message.data.data32[0]));
                return true;
            }
        }
        return false;
    }

    Connection connection;
    xcb_window_t window = 0;
    std::vector<int> numbers;
};

} // namespace

// Messages that came during the start (kept by the connection), while other replies were
// waited for (in xcb's queue) and after (on the descriptor) reach the handlers in the order
// they were sent.
TEST_F(XcbLoopOnServer, MessagesFromBeforeTheLoopComeInTheirOrder)
{
    LoopOnLayerConnection on(display.Name());
    Sender sender(display.Name(), on.window);
    sender.Send(1);
    sender.Send(2);
    sender.Sync();
    on.connection.Start();
    sender.Send(3);
    sender.Sync();
    std::free(
        xcb_get_input_focus_reply(on.connection, xcb_get_input_focus(on.connection), nullptr));
    sender.Send(4);
    sender.Sync();
    ConnectionEvents events(on.connection);
    Loop loop(events, {.connectionLost = [&] { events.SayLost(); }});
    loop.AddHandler(on);
    sender.Send(5);
    bool hung = false;
    loop.Add(
        hangGuardSeconds, [](void* hung) { *static_cast<bool*>(hung) = true; }, &hung);
    loop.RunEventLoop([&] { return on.numbers.size() < 5 && !hung; });
    EXPECT_EQ(on.numbers, (std::vector<int>{1, 2, 3, 4, 5}));
}

// On the layer's connection the loss is the connection's to say: its one line, status 1.
TEST_F(XcbLoopOnServer, ServerKilledUnderTheLayersConnectionIsSaidByIt)
{
    const std::string name = display.Name();
    static pid_t server = 0;
    server = display.ServerProcess().Pid();
    EXPECT_EXIT(
        {
            LoopOnLayerConnection on(name);
            on.connection.Start();
            ConnectionEvents events(on.connection);
            Loop loop(events, {.connectionLost = [&] { events.SayLost(); }});
            loop.Add(
                0.01, [](void*) { kill(server, SIGKILL); }, nullptr);
            loop.Add(
                hangGuardSeconds, [](void*) { _exit(3); }, nullptr);
            loop.RunEventLoop([] { return true; });
            _exit(4);
        },
        testing::ExitedWithCode(1),
        "^zorv-loop-test: lost the connection to display " + name + "\n$");
    display.KillServer(); // reaps it
}
