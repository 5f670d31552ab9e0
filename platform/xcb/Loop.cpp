#include "platform/xcb/Loop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

Loop::Clock::duration FromSeconds(double seconds)
{
    return std::chrono::duration_cast<Loop::Clock::duration>(
        std::chrono::duration<double>(std::max(seconds, 0.0)));
}

struct FreeEvent {
    void operator()(xcb_generic_event_t* event) const { std::free(event); }
};

} // namespace

ConnectionEvents::ConnectionEvents(Connection& connection) : connection_(connection)
{
    while (xcb_generic_event_t* event = connection_.PollForEvent()) {
        earlier_.push_back(event);
    }
}

ConnectionEvents::~ConnectionEvents()
{
    for (xcb_generic_event_t* event : earlier_) {
        std::free(event);
    }
}

xcb_generic_event_t* ConnectionEvents::ReadEvent()
{
    if (xcb_generic_event_t* event = QueuedEvent()) {
        return event;
    }
    return connection_.PollForEvent();
}

xcb_generic_event_t* ConnectionEvents::QueuedEvent()
{
    if (!earlier_.empty()) {
        xcb_generic_event_t* event = earlier_.front();
        earlier_.pop_front();
        return event;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
        if (event->response_type != 0) {
            return event;
        }
        connection_.Report(*reinterpret_cast<const xcb_generic_error_t*>(event));
        std::free(event);
    }
    return nullptr;
}

void ConnectionEvents::RoundTrip()
{
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

Loop::Loop(LoopConnection& connection, Hooks hooks, System system)
    : connection_(connection), hooks_(std::move(hooks)), system_(system)
{
}

void Loop::AddHandler(EventHandler& handler) { handlers_.push_back(&handler); }

void Loop::RemoveHandler(EventHandler& handler) { std::erase(handlers_, &handler); }

void Loop::Add(double seconds, Callback callback, void* data)
{
    schedule_.Add(system_.now(), FromSeconds(seconds), callback, data);
}

void Loop::AddRepeating(double period, Callback callback, void* data)
{
    schedule_.AddRepeating(system_.now(), FromSeconds(period), callback, data);
}

void Loop::Remove(Callback callback, void* data) { schedule_.Remove(callback, data); }

void Loop::Defer(Callback callback, void* data)
{
    // Due at once, and run by the next RunDue: none runs inside the handling of an event.
    schedule_.Add(system_.now(), Clock::duration::zero(), callback, data);
}

void Loop::Watch(int descriptor, Callback callback, void* data)
{
    watched_ = Watched{descriptor, callback, data};
}

void Loop::PumpEvents()
{
    ++counts_.pumps;
    const Clock::time_point now = system_.now();
    schedule_.RunDue(now);
    const bool read = now - lastRead_ >= readInterval;
    if (read) {
        lastRead_ = now;
        // A loop that only pumps never waits: the watched descriptor is asked with each read.
        PollWatched();
    }
    HandlePending(read);
    FlushDrawn();
    EndIfLost();
}

void Loop::RunEventLoop(const std::function<bool()>& keepRunning)
{
    for (;;) {
        schedule_.RunDue(system_.now());
        HandlePending(true);
        FlushDrawn();
        EndIfLost();
        if (!keepRunning()) {
            return;
        }
        // Events read while the drawing was sent (a reply waited for reads them) would not
        // wake the wait: the descriptor has given them up already.
        if (HandlePending(false)) {
            continue;
        }
        Wait();
    }
}

void Loop::EndProgram()
{
    connection_.RoundTrip();
    system_.exit(0);
    std::_Exit(0); // a test's exit that returned
}

bool Loop::HandlePending(bool read)
{
    // What was read already, then at most one read's worth more: a client that floods the
    // connection cannot keep a turn from ending, nor the timers from their turn.
    bool any = HandleQueued();
    if (read) {
        ++counts_.reads;
        if (std::unique_ptr<xcb_generic_event_t, FreeEvent> event{connection_.ReadEvent()}) {
            Dispatch(*event);
            HandleQueued();
            any = true;
        }
    }
    return any;
}

bool Loop::HandleQueued()
{
    bool any = false;
    // Taken off the queue before it is handed on: a handler that pumps goes on with the next.
    while (std::unique_ptr<xcb_generic_event_t, FreeEvent> event{connection_.QueuedEvent()}) {
        any = true;
        Dispatch(*event);
    }
    return any;
}

void Loop::Dispatch(const xcb_generic_event_t& event)
{
    // The handlers as the event came: one added meanwhile waits for the next event, one
    // removed meanwhile (its window closed by a handler before it) is skipped.
    const std::vector<EventHandler*> offered = handlers_;
    for (EventHandler* handler : offered) {
        if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) {
            continue;
        }
        if (handler->Handle(event)) {
            return;
        }
    }
}

void Loop::FlushDrawn()
{
    if (hooks_.flush) {
        hooks_.flush();
    }
    connection_.Flush();
}

void Loop::EndIfLost()
{
    if (!connection_.Lost()) {
        return;
    }
    if (hooks_.connectionLost) {
        hooks_.connectionLost();
    }
    system_.exitLost(1);
    std::_Exit(1); // a test's exit that returned
}

void Loop::Wait()
{
    pollfd descriptors[] = {{connection_.Descriptor(), POLLIN, 0},
                            {watched_ ? watched_->descriptor : -1, POLLIN, 0}};
    timespec left{};
    const timespec* timeout = nullptr;
    if (const auto first = schedule_.FirstDue()) {
        const auto wait = std::max(*first - system_.now(), Clock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        left.tv_sec = static_cast<time_t>(seconds.count());
        left.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count());
        timeout = &left;
    }
    // Interrupted or woken, the next turn finds out what there is; a descriptor closed under
    // it shows as readable and the read says the connection is lost.
    const nfds_t count = watched_ ? 2 : 1;
    if (system_.wait(descriptors, count, timeout, nullptr) > 0 && count == 2 &&
        descriptors[1].revents != 0) {
        const Watched watched = *watched_;
        watched.callback(watched.data);
    }
}

void Loop::PollWatched()
{
    if (!watched_) {
        return;
    }
    pollfd descriptor{watched_->descriptor, POLLIN, 0};
    const timespec now{};
    if (system_.wait(&descriptor, 1, &now, nullptr) > 0 && descriptor.revents != 0) {
        const Watched watched = *watched_;
        watched.callback(watched.data);
    }
}
