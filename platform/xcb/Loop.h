#pragma once

// The loop: the program's one thread, on an xcb connection. It owns the wait (poll on the
// connection's descriptor until the first timer is due, or for ever), reading the events and
// handing each to the handlers the windows register, the timers and the deliveries deferred
// to the top of the loop (both by platform/rules/TimerSchedule.h: no drift, no catch-up), the
// forms' pumps, the event loop and the end.
//
// A turn: the timers due, the events read so far and those of at most one read of the
// descriptor (so a client flooding the connection cannot starve the timers), the flush, then
// the wait. A pump is a turn without the wait that reads the descriptor at most once a
// millisecond: a loop pumping after each dot pays no read per dot (Counted() shows it).
//
// It waits for no reply but one: at the end, a round trip, so that what was sent has been
// read by the server before the process goes (a socket closed with unread events may be
// reset, and what it still carried lost). The flush hook may wait (the canvas's pacing): the
// events read meanwhile are handed on before the loop waits again. Around it, the rooms give
// it hooks:
//
//     connection.Start();
//     ConnectionEvents events(connection);
//     Loop loop(events, {.flush = [&] { canvasFlush.Flush(); },
//                        .connectionLost = [&] { events.SayLost(); }});
//     loop.AddHandler(window);           // offered every event, in turn
//     loop.AddRepeating(0.1, &OnTick, form);
//     loop.RunEventLoop([&] { return windows.AnyOpen(); });
//     loop.EndProgram();

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/rules/TimerSchedule.h"
#include "platform/xcb/Connection.h"

// What the loop reads and waits on: the xcb connection, or a test's stand-in.
class LoopConnection {
public:
    virtual int Descriptor() = 0;
    // The next event: from what was read already, else from the descriptor without waiting;
    // nullptr when none. The caller frees it.
    virtual xcb_generic_event_t* ReadEvent() = 0;
    // The next event already read from the descriptor (as a reply's wait reads them), without
    // reading more.
    virtual xcb_generic_event_t* QueuedEvent() = 0;
    // Sends what is buffered.
    virtual void Flush() = 0;
    // Sends what is buffered and waits until the server has read it.
    virtual void RoundTrip() = 0;
    virtual bool Lost() = 0;

protected:
    ~LoopConnection() = default;
};

// The layer's connection as the loop reads it, once its start is done: the events the start
// kept come first, every error is said by the connection and handed to no one, and a lost
// connection is said by the connection, which ends the program.
class ConnectionEvents final : public LoopConnection {
public:
    explicit ConnectionEvents(Connection& connection);
    ~ConnectionEvents();
    ConnectionEvents(const ConnectionEvents&) = delete;
    ConnectionEvents& operator=(const ConnectionEvents&) = delete;

    int Descriptor() override { return xcb_get_file_descriptor(connection_); }
    xcb_generic_event_t* ReadEvent() override;
    xcb_generic_event_t* QueuedEvent() override;
    void Flush() override { xcb_flush(connection_); }
    void RoundTrip() override;
    bool Lost() override { return xcb_connection_has_error(connection_) != 0; }
    // The hook for Loop's connectionLost: the connection's own line, and its end.
    void SayLost() { connection_.EndIfLost(); }

private:
    Connection& connection_;
    // Taken from the connection as this was made, so that none read later goes before them.
    std::deque<xcb_generic_event_t*> earlier_;
};

// Offered each event the loop reads.
class EventHandler {
public:
    // Whether it took the event: those after it are not offered it.
    virtual bool Handle(const xcb_generic_event_t& event) = 0;

protected:
    ~EventHandler() = default;
};

// Where the time comes from and how the loop waits: the steady clock and ppoll but in
// tests that drive both.
struct LoopSystem {
    TimerSchedule::Clock::time_point (*now)() = &TimerSchedule::Clock::now;
    int (*wait)(pollfd* descriptors, nfds_t count, const timespec* timeout,
                const sigset_t* mask) = &::ppoll;
    // Ends the process at the end: what the process keeps for its exit (standard output, what
    // it says at exit) goes out as it does.
    void (*exit)(int status) = &std::exit;
    // Ends it once the connection is lost: at once, with nothing more said to a server that
    // is gone.
    void (*exitLost)(int status) = &::_exit;
};
struct LoopHooks {
    // Copies what was drawn to the windows; the loop sends it afterwards.
    std::function<void()> flush = {};
    // Says the connection is lost, once, before the loop ends the program with status 1.
    std::function<void()> connectionLost = {};
};

class Loop {
public:
    using Clock = TimerSchedule::Clock;
    using Callback = TimerSchedule::Callback;

    using System = LoopSystem;
    using Hooks = LoopHooks;

    // A pump reads the descriptor at most this often; between, it takes only the events
    // already read. A loop that pumps after each dot pays one read a dot otherwise.
    static constexpr std::chrono::milliseconds readInterval{1};

    Loop(LoopConnection& connection, Hooks hooks, System system = {});
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // Offered every event from now on, after those added before it, until removed; a handler
    // removed while an event is being handed round is not offered it.
    void AddHandler(EventHandler& handler);
    void RemoveHandler(EventHandler& handler);

    // Timers: once, seconds from now; or every period (see TimerSchedule). Removed by the same
    // callback and data.
    void Add(double seconds, Callback callback, void* data);
    void AddRepeating(double period, Callback callback, void* data);
    void Remove(Callback callback, void* data);
    // Runs the callback from the top of the next pump or turn of the loop, never from inside
    // the handling of an event: a form's handler may pump events in a long loop of its own.
    void Defer(Callback callback, void* data);
    // Another descriptor the loop waits on beside the connection's (a signal's self-pipe): the
    // callback runs once it is readable, from the wait or a pump that reads, never inside the
    // handling of an event. One at a time; a later call replaces it.
    void Watch(int descriptor, Callback callback, void* data);

    // Runs the timers due, hands on every pending event (a handler may pump again, inside),
    // copies what was drawn and sends it.
    void PumpEvents();
    // Turns until keepRunning says no (checked before each wait): no window is open.
    void RunEventLoop(const std::function<bool()>& keepRunning);
    // What was sent reaches the server, then the process ends with status 0, from wherever
    // it is called.
    [[noreturn]] void EndProgram();

    // Pumps, and those that read the descriptor: the economy of a loop that pumps per dot.
    struct Counts {
        std::uint64_t pumps = 0;
        std::uint64_t reads = 0;
    };
    Counts Counted() const { return counts_; }

private:
    // Hands on every event read so far and, where `read`, those of one read of the
    // descriptor; whether any.
    bool HandlePending(bool read);
    bool HandleQueued();
    void Dispatch(const xcb_generic_event_t& event);
    // Copies and sends what was drawn.
    void FlushDrawn();
    void EndIfLost();
    // Waits until the descriptor has something or the first timer is due.
    void Wait();
    // Runs the watched descriptor's callback if it is readable, without waiting.
    void PollWatched();

    struct Watched {
        int descriptor;
        Callback callback;
        void* data;
    };

    LoopConnection& connection_;
    Hooks hooks_;
    System system_;
    TimerSchedule schedule_;
    std::vector<EventHandler*> handlers_;
    std::optional<Watched> watched_;
    Clock::time_point lastRead_{};
    Counts counts_;
};
