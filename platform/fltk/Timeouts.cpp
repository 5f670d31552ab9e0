#include "platform/fltk/Timeouts.h"

#include <FL/Fl.H>

#include <algorithm>

namespace {

Timeouts::Clock::duration FromSeconds(double seconds)
{
    return std::chrono::duration_cast<Timeouts::Clock::duration>(
        std::chrono::duration<double>(std::max(seconds, 0.0)));
}

} // namespace

Timeouts::~Timeouts() { Fl::remove_timeout(&Timeouts::OnToolkitTimeout, this); }

void Timeouts::Add(double seconds, Callback callback, void* data)
{
    Insert(FromSeconds(seconds), Clock::duration::zero(), callback, data);
}

void Timeouts::AddRepeating(double period, Callback callback, void* data)
{
    Insert(FromSeconds(period), FromSeconds(period), callback, data);
}

void Timeouts::Insert(Clock::duration delay, Clock::duration period, Callback callback, void* data)
{
    entries_.push_back(Entry{callback, data, period, now_() + delay, nextId_++});
    WakeAtFirstDue();
}

void Timeouts::Remove(Callback callback, void* data)
{
    std::erase_if(entries_, [&](const Entry& entry) {
        return entry.callback == callback && entry.data == data;
    });
    WakeAtFirstDue();
}

void Timeouts::RunDue()
{
    if (entries_.empty()) {
        return; // the usual pump of a program without timers
    }
    const Clock::time_point now = now_();
    // Those added from here on wait for the next call: a callback that adds itself anew
    // cannot keep this one going.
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
            break;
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
    if (ran) {
        WakeAtFirstDue();
    }
}

void Timeouts::WakeAtFirstDue()
{
    Fl::remove_timeout(&Timeouts::OnToolkitTimeout, this);
    const auto first =
        std::min_element(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.due < b.due; });
    if (first == entries_.end()) {
        return;
    }
    const std::chrono::duration<double> wait = first->due - now_();
    Fl::add_timeout(std::max(wait.count(), 0.0), &Timeouts::OnToolkitTimeout, this);
}

void Timeouts::OnToolkitTimeout(void* timeouts)
{
    // The toolkit may wake a little early or late: what is not due yet waits again.
    auto& self = *static_cast<Timeouts*>(timeouts);
    self.RunDue();
    self.WakeAtFirstDue();
}
