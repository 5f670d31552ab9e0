#pragma once

#include <chrono>

#include "platform/rules/TimerSchedule.h"

// The layer's timeouts: the forms' timers and the deliveries it defers to the top of the
// loop (activation, a close request that came during a menu). The layer keeps when each is
// due and runs it itself, from a pump that finds it due as from the toolkit's loop, which
// one toolkit timeout wakes when the first falls due.
class Timeouts {
public:
    using Clock = TimerSchedule::Clock;
    using Callback = TimerSchedule::Callback;
    using Now = Clock::time_point (*)();

    // now: where the time comes from; the steady clock but in tests that set it themselves.
    explicit Timeouts(Now now = &Clock::now) : now_(now) {}
    Timeouts(const Timeouts&) = delete;
    Timeouts& operator=(const Timeouts&) = delete;
    ~Timeouts();

    // Runs the callback once, seconds from now, unless removed first.
    void Add(double seconds, Callback callback, void* data);
    // Runs the callback every period, by the schedule's rule: no drift, no catch-up.
    void AddRepeating(double period, Callback callback, void* data);
    void Remove(Callback callback, void* data);

    // Runs what is due by now, each once, earliest first. A callback may add and remove
    // timeouts and pump events (which runs this again, inside).
    void RunDue();

private:
    // Sets the toolkit's one timeout for the first due, or none.
    void WakeAtFirstDue();
    static void OnToolkitTimeout(void* timeouts);

    Now now_;
    TimerSchedule schedule_;
};
