// The new X layer's loop over a connection of the test's own: events that arrive at set times
// on a stand-in descriptor, a clock that moves only when the loop waits or a handler works,
// and an end that the test catches.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/xcb/Loop.h"

namespace {

using namespace std::chrono_literals;
using Clock = Loop::Clock;
using std::chrono::milliseconds;

const Clock::time_point start = Clock::time_point{} + 1h;
Clock::time_point now = start;

long Ms() { return std::chrono::duration_cast<milliseconds>(now - start).count(); }

struct Ended {
    int status;
};

[[noreturn]] void ThrowEnded(int status) { throw Ended{status}; }
// Told apart from the end's: a lost connection ends at once, through its own exit.
[[noreturn]] void ThrowLost(int status) { throw Ended{100 + status}; }

constexpr int descriptor = 7;
constexpr int watchedDescriptor = 9;

// Events are ClientMessages told apart by their sequence number.
class FakeConnection final : public LoopConnection {
public:
    struct Arrival {
        milliseconds at;
        int event;
    };

    std::deque<Arrival> socket; // sent by the server, read once due
    std::deque<int> queued;     // read already, as a reply's wait reads them
    std::optional<milliseconds> lostAt;
    // The descriptor the loop watches beside the connection's, readable from then on until
    // the test drains it.
    bool watching = false;
    std::optional<milliseconds> watchedReadyAt;
    int waits = 0;
    std::vector<std::string>* log = nullptr;
    int socketReads = 0;

    int Descriptor() override { return descriptor; }
    xcb_generic_event_t* ReadEvent() override
    {
        if (xcb_generic_event_t* event = QueuedEvent()) {
            return event;
        }
        // One read takes all that has arrived.
        ++socketReads;
        lost = lost || (lostAt && start + *lostAt <= now);
        while (!lost && !socket.empty() && start + socket.front().at <= now) {
            queued.push_back(socket.front().event);
            socket.pop_front();
        }
        return QueuedEvent();
    }
    xcb_generic_event_t* QueuedEvent() override
    {
        if (queued.empty()) {
            return nullptr;
        }
        const int number = queued.front();
        queued.pop_front();
        return Make(number);
    }
    void Flush() override {}
    void RoundTrip() override
    {
        if (log) {
            log->push_back("round trip");
        }
    }
    bool Lost() override { return lost; }

    // The loop's wait: the clock moves to what ends it.
    int Wait(pollfd* descriptors, nfds_t count, const timespec* timeout)
    {
        const bool timed = timeout != nullptr;
        if (count == 1 && descriptors[0].fd == watchedDescriptor) {
            // Asked without a wait.
            EXPECT_TRUE(timed && timeout->tv_sec == 0 && timeout->tv_nsec == 0);
            const bool ready = watchedReadyAt && start + *watchedReadyAt <= now;
            descriptors[0].revents = ready ? POLLIN : 0;
            return ready ? 1 : 0;
        }
        if (++waits > 1000) {
            ADD_FAILURE() << "the loop spins at " << Ms() << " ms";
            throw Ended{-1};
        }
        EXPECT_EQ(count, watching ? 2u : 1u);
        EXPECT_EQ(descriptors[0].fd, descriptor);
        EXPECT_TRUE(descriptors[0].events & POLLIN);
        const Clock::time_point until = timed ? now + std::chrono::seconds(timeout->tv_sec) +
                                                    std::chrono::nanoseconds(timeout->tv_nsec)
                                              : Clock::time_point::max();
        Clock::time_point wakes = Clock::time_point::max();
        if (!socket.empty()) {
            wakes = std::max(now, start + socket.front().at);
        }
        if (lostAt) {
            wakes = std::min(wakes, std::max(now, start + *lostAt));
        }
        if (count == 2 && watchedReadyAt) {
            EXPECT_EQ(descriptors[1].fd, watchedDescriptor);
            descriptors[1].revents = 0;
            const Clock::time_point watchedWakes = std::max(now, start + *watchedReadyAt);
            if (watchedWakes <= std::min(wakes, until)) {
                now = watchedWakes;
                descriptors[0].revents = 0;
                descriptors[1].revents = POLLIN;
                return 1;
            }
        }
        if (wakes != Clock::time_point::max() && wakes <= until) {
            now = wakes;
            descriptors[0].revents = POLLIN;
            return 1;
        }
        if (!timed) {
            ADD_FAILURE() << "waits for ever at " << Ms() << " ms";
            throw Ended{-1};
        }
        now = until;
        return 0;
    }

private:
    static xcb_generic_event_t* Make(int number)
    {
        auto* event =
            static_cast<xcb_generic_event_t*>(std::calloc(1, sizeof(xcb_generic_event_t)));
        event->response_type = XCB_CLIENT_MESSAGE;
        event->sequence = static_cast<std::uint16_t>(number);
        return event;
    }

    bool lost = false;
};

FakeConnection* fake = nullptr;

int FakeWait(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t*)
{
    return fake->Wait(descriptors, count, timeout);
}

Clock::time_point FakeNow() { return now; }

// A handler that logs each event with the time, and may work, defer or pump as it handles it.
class Recorder final : public EventHandler {
public:
    std::vector<std::string>& log;
    Loop* loop = nullptr;
    std::function<void(int)> onEvent = {};
    bool inside = false;

    explicit Recorder(std::vector<std::string>& log) : log(log) {}

    bool Handle(const xcb_generic_event_t& event) override
    {
        const int number = event.sequence;
        log.push_back("event " + std::to_string(number) + " at " + std::to_string(Ms()));
        inside = true;
        if (onEvent) {
            onEvent(number);
        }
        inside = false;
        return true;
    }
};

class XcbLoop : public testing::Test {
protected:
    XcbLoop()
    {
        now = start;
        fake = &connection;
        connection.log = &log;
        recorder.loop = &loop;
        loop.AddHandler(recorder);
    }
    ~XcbLoop() override { fake = nullptr; }

    // Runs the event loop until the clock reaches `until` (a timer then wakes it); the status
    // it ended with, if it did.
    std::optional<int> RunUntil(milliseconds until)
    {
        loop.Add(std::chrono::duration<double>(start + until - now).count(), &Nothing, nullptr);
        try {
            loop.RunEventLoop([&] { return now < start + until; });
        } catch (const Ended& ended) {
            return ended.status;
        }
        return std::nullopt;
    }

    static void Nothing(void*) {}
    static void Tick(void* test)
    {
        auto& self = *static_cast<XcbLoop*>(test);
        self.log.push_back("tick at " + std::to_string(Ms()));
        EXPECT_FALSE(self.recorder.inside) << "a timer ran inside an event's handling";
    }
    static void Deferred(void* test)
    {
        auto& self = *static_cast<XcbLoop*>(test);
        self.log.push_back("deferred at " + std::to_string(Ms()));
        EXPECT_FALSE(self.recorder.inside) << "a deferred delivery ran inside its event's handling";
    }

    // What the watched descriptor's callback does: the pipe read empty.
    static void Drained(void* test)
    {
        auto& self = *static_cast<XcbLoop*>(test);
        self.log.push_back("watched at " + std::to_string(Ms()));
        self.connection.watchedReadyAt.reset();
        EXPECT_FALSE(self.recorder.inside)
            << "the watched descriptor's callback ran inside an event";
    }

    std::vector<std::string> log;
    FakeConnection connection;
    int flushes = 0;
    int lostSaid = 0;
    Loop loop{connection,
              {.flush = [this] { ++flushes; }, .connectionLost = [this] { ++lostSaid; }},
              {.now = &FakeNow, .wait = &FakeWait, .exit = &ThrowEnded, .exitLost = &ThrowLost}};
    Recorder recorder{log};
};

TEST_F(XcbLoop, TimersInterleaveWithEventsAndKeepTheirSchedule)
{
    loop.AddRepeating(0.1, &XcbLoop::Tick, this);
    connection.socket = {{150ms, 1}, {250ms, 2}, {260ms, 3}, {520ms, 4}};
    // Event 3 keeps the program busy for 230 ms: the ticks due at 300 and 400 are one tick,
    // late, and the next a period after it, not a burst of two.
    recorder.onEvent = [](int event) {
        if (event == 3) {
            now += 230ms;
        }
    };
    EXPECT_EQ(RunUntil(690ms), std::nullopt);
    EXPECT_EQ(log, (std::vector<std::string>{"tick at 100", "event 1 at 150", "tick at 200",
                                             "event 2 at 250", "event 3 at 260", "tick at 490",
                                             "event 4 at 520", "tick at 590", "tick at 690"}));
    EXPECT_EQ(lostSaid, 0);
}

// Another client floods the connection, each event costing the program a millisecond: the
// timers keep their schedule between them, as one read of the descriptor ends a turn.
TEST_F(XcbLoop, TimersKeepTheirScheduleUnderAFlood)
{
    loop.AddRepeating(0.01, &XcbLoop::Tick, this);
    connection.socket = {{0ms, 1}};
    recorder.onEvent = [this](int event) {
        now += 1ms;
        if (event < 60) {
            connection.socket.push_back(
                {std::chrono::duration_cast<milliseconds>(now - start), event + 1});
        }
    };
    RunUntil(61ms);
    std::vector<std::string> ticks;
    std::copy_if(log.begin(), log.end(), std::back_inserter(ticks),
                 [](const std::string& line) { return line.starts_with("tick"); });
    EXPECT_EQ(ticks, (std::vector<std::string>{"tick at 10", "tick at 20", "tick at 30",
                                               "tick at 40", "tick at 50", "tick at 60"}));
    EXPECT_EQ(log.back(), "tick at 60");
    EXPECT_EQ(std::count(log.begin(), log.end(), "event 60 at 59"), 1);
}

TEST_F(XcbLoop, DeferredDeliveryRunsAfterTheHandlingThatAskedIt)
{
    connection.socket = {{10ms, 1}, {10ms, 2}, {30ms, 3}};
    recorder.onEvent = [this](int event) {
        if (event == 1) {
            loop.Defer(&XcbLoop::Deferred, this);
        }
    };
    RunUntil(50ms);
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 at 10", "event 2 at 10", "deferred at 10",
                                             "event 3 at 30"}));
}

// A flush that waits for a reply (the canvas's pacing marker) reads the events before it off
// the descriptor: they are handed on at once, not left until something else wakes the wait.
TEST_F(XcbLoop, EventsReadWhileFlushingAreHandledBeforeTheWait)
{
    bool readOne = false;
    Loop flushing{
        connection,
        {.flush =
             [&] {
                 if (now >= start + 10ms && !readOne) {
                     readOne = true;
                     connection.queued.push_back(2);
                 }
             }},
        {.now = &FakeNow, .wait = &FakeWait, .exit = &ThrowEnded, .exitLost = &ThrowLost}};
    flushing.AddHandler(recorder);
    flushing.Add(0.1, &XcbLoop::Nothing, nullptr);
    connection.socket = {{10ms, 1}};
    flushing.RunEventLoop([&] { return now < start + 100ms; });
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 at 10", "event 2 at 10"}));
}

// A delivery that defers another, as a window shown again that asks to be shown again, hands
// it to the next pump: each pump returns.
TEST_F(XcbLoop, DeliveryDeferredByADeliveryWaitsForTheNextPump)
{
    struct Chain {
        Loop& loop;
        int runs = 0;
        static void Run(void* chain)
        {
            auto& self = *static_cast<Chain*>(chain);
            if (++self.runs < 3) {
                self.loop.Defer(&Chain::Run, chain);
            }
        }
    } chain{loop};
    loop.Defer(&Chain::Run, &chain);
    loop.PumpEvents();
    EXPECT_EQ(chain.runs, 1);
    loop.PumpEvents();
    EXPECT_EQ(chain.runs, 2);
}

TEST_F(XcbLoop, PumpInsideAHandlerHandsOnTheEventsAfterIt)
{
    loop.Add(0.005, &XcbLoop::Tick, this);
    connection.socket = {{10ms, 1}, {10ms, 2}, {10ms, 3}, {20ms, 4}};
    // The handler of event 1 runs a loop of its own, as a form's handler does, pumping until
    // event 4 has come.
    recorder.onEvent = [this](int event) {
        if (event == 1) {
            while (std::find(log.begin(), log.end(), "event 4 at 20") == log.end()) {
                now += 1ms;
                loop.PumpEvents();
            }
            log.push_back("event 1 done");
        }
    };
    RunUntil(30ms);
    EXPECT_EQ(log, (std::vector<std::string>{"tick at 5", "event 1 at 10", "event 2 at 11",
                                             "event 3 at 11", "event 4 at 20", "event 1 done"}));
}

TEST_F(XcbLoop, PumpReadsTheDescriptorAtMostOncePerInterval)
{
    // Event 1 was read while a reply was waited for; event 2 is still in the socket.
    connection.queued = {1};
    connection.socket = {{0ms, 2}};
    now = start + 10ms;
    loop.PumpEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 at 10", "event 2 at 10"}));
    // Many pumps at once, as a loop that pumps after each dot makes: one read, yet each
    // hands on what was read meanwhile and sends what was drawn.
    connection.socket = {{10ms, 3}};
    connection.queued = {4};
    const int readsBefore = connection.socketReads;
    for (int i = 0; i < 50; ++i) {
        loop.PumpEvents();
    }
    EXPECT_EQ(connection.socketReads, readsBefore);
    EXPECT_EQ(flushes, 51);
    EXPECT_EQ(log.back(), "event 4 at 10");
    now += Loop::readInterval;
    loop.PumpEvents();
    EXPECT_EQ(log.back(), "event 3 at 11");
    EXPECT_EQ(loop.Counted().pumps, 52u);
    EXPECT_EQ(loop.Counted().reads, 2u);
}

TEST_F(XcbLoop, ConnectionLostWhileWaitingIsSaidOnceAndEndsWithStatusOne)
{
    loop.AddRepeating(0.1, &XcbLoop::Tick, this);
    connection.socket = {{20ms, 1}};
    connection.lostAt = 150ms;
    EXPECT_EQ(RunUntil(1000ms), 101);
    EXPECT_EQ(lostSaid, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 at 20", "tick at 100"}));
}

TEST_F(XcbLoop, EndFromANestedPumpSendsEverythingFirst)
{
    connection.socket = {{10ms, 1}};
    recorder.onEvent = [this](int) {
        loop.PumpEvents();
        log.push_back("ending");
        loop.EndProgram();
    };
    EXPECT_EQ(RunUntil(50ms), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 at 10", "ending", "round trip"}));
}

// A signal's pipe, watched beside the connection: it ends the wait of an idle loop, and a
// loop that only pumps (a display drawing without end) finds it at its next read.
TEST_F(XcbLoop, WatchedDescriptorIsFoundByTheWaitAndByAPumpThatReads)
{
    loop.Watch(watchedDescriptor, &XcbLoop::Drained, this);
    connection.watching = true;
    connection.socket = {{10ms, 1}, {60ms, 2}};
    connection.watchedReadyAt = 40ms;
    EXPECT_EQ(RunUntil(100ms), std::nullopt);
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 at 10", "watched at 40", "event 2 at 60"}));

    log.clear();
    connection.watchedReadyAt = 43ms;
    now = start + 42ms;
    loop.PumpEvents();
    now += std::chrono::microseconds(500);
    loop.PumpEvents(); // no read yet: not asked
    EXPECT_EQ(log, std::vector<std::string>{});
    now = start + 43ms;
    loop.PumpEvents();
    EXPECT_EQ(log, std::vector<std::string>{"watched at 43"});
}

// Handlers in the order added; the first that takes an event keeps it from the rest, and
// one removed by a handler before it is not offered the event.
TEST_F(XcbLoop, EventsGoToHandlersInTurn)
{
    struct Taker final : EventHandler {
        std::vector<std::string>& log;
        std::string name;
        bool takes;
        std::function<void()> also = {};
        Taker(std::vector<std::string>& log, std::string name, bool takes)
            : log(log), name(std::move(name)), takes(takes)
        {
        }
        bool Handle(const xcb_generic_event_t& event) override
        {
            log.push_back(name + " " + std::to_string(event.sequence));
            if (also) {
                also();
            }
            return takes;
        }
    };
    loop.RemoveHandler(recorder);
    Taker first(log, "first", false);
    Taker second(log, "second", false);
    Taker third(log, "third", true);
    Taker last(log, "last", true);
    for (Taker* taker : {&first, &second, &third, &last}) {
        loop.AddHandler(*taker);
    }
    first.also = [&] { loop.RemoveHandler(second); };
    connection.queued = {1, 2};
    loop.PumpEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "third 1", "first 2", "third 2"}));
}

} // namespace
