#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// When each of the layer's timeouts is due, on a clock the caller reads: the forms' timers and
// the deliveries deferred to the top of the loop. Both layers keep their timeouts here and
// only differ in how they wait for the first due.
class TimerSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Callback = void (*)(void* data);

    // Due once, delay after now, unless removed first.
    void Add(Clock::time_point now, Clock::duration delay, Callback callback, void* data)
    {
        Insert(now, delay, Clock::duration::zero(), callback, data);
    }
    // Due every period. Each run is due a period after the one before, so the schedule does
    // not drift with the handlers' work; runs missed by more than a whole period are dropped,
    // not made up in a burst, and the next is a period after the late one.
    void AddRepeating(Clock::time_point now, Clock::duration period, Callback callback, void* data)
    {
        Insert(now, period, period, callback, data);
    }
    void Remove(Callback callback, void* data)
    {
        std::erase_if(entries_, [&](const Entry& entry) {
            return entry.callback == callback && entry.data == data;
        });
    }

    // Runs what is due by now, each once, earliest first; whether any ran. A callback may add
    // and remove timeouts and run this again, inside: those added meanwhile wait for the next
    // call, so a callback that adds itself anew cannot keep one call going.
    bool RunDue(Clock::time_point now)
    {
        if (entries_.empty()) {
            return false; // the usual pump of a program without timers
        }
        const std::uint64_t firstAdded = nextId_;
        bool ran = false;
        for (;;) {
            auto due = entries_.end();
            for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
                if (entry->id < firstAdded && entry->due <= now &&
                    (due == entries_.end() || entry->due < due->due)) {
                    due = entry;
                }
            }
            if (due == entries_.end()) {
                return ran;
            }
            const Callback callback = due->callback;
            void* const data = due->data;
            if (due->period == Clock::duration::zero()) {
                entries_.erase(due);
            } else {
                // Rearmed before it runs, from the time it was due.
                due->due += due->period;
                if (due->due <= now) {
                    due->due = now + due->period;
                }
            }
            ran = true;
            callback(data);
        }
    }

    // When the first is due; none when nothing is scheduled.
    std::optional<Clock::time_point> FirstDue() const
    {
        const auto first =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (first == entries_.end()) {
            return std::nullopt;
        }
        return first->due;
    }

private:
    struct Entry {
        Callback callback;
        void* data;
        Clock::duration period; // zero: once
        Clock::time_point due;
        std::uint64_t id;
    };

    void Insert(Clock::time_point now, Clock::duration delay, Clock::duration period,
                Callback callback, void* data)
    {
        entries_.push_back(Entry{callback, data, period, now + delay, nextId_++});
    }

    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 0;
};
