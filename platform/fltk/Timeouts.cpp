/*
 * Passes timeouts to a schedule and keeps one toolkit timeout armed for its first due time. Adding
 * or removing an entry re-arms it, since either may change which comes first. Toolkit wakes and
 * direct calls both run entries through RunDue.
 */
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

// The toolkit holds a raw pointer to this object, so a timeout left armed would call into a
// destroyed one.
Timeouts::~Timeouts() { Fl::remove_timeout(&Timeouts::OnToolkitTimeout, this); }

void Timeouts::Add(double seconds, Callback callback, void* data)
{
    schedule_.Add(now_(), FromSeconds(seconds), callback, data);
    WakeAtFirstDue();
}

void Timeouts::AddRepeating(double period, Callback callback, void* data)
{
    schedule_.AddRepeating(now_(), FromSeconds(period), callback, data);
    WakeAtFirstDue();
}

void Timeouts::Remove(Callback callback, void* data)
{
    schedule_.Remove(callback, data);
    WakeAtFirstDue();
}

void Timeouts::RunDue()
{
    if (schedule_.RunDue(now_())) {
        WakeAtFirstDue();
    }
}

void Timeouts::WakeAtFirstDue()
{
    // Adding does not replace a pending timeout, so without this they would pile up.
    Fl::remove_timeout(&Timeouts::OnToolkitTimeout, this);
    const auto first = schedule_.FirstDue();
    if (!first) {
        return;
    }
    const std::chrono::duration<double> wait = *first - now_();
    Fl::add_timeout(std::max(wait.count(), 0.0), &Timeouts::OnToolkitTimeout, this);
}

void Timeouts::OnToolkitTimeout(void* timeouts)
{
    // The toolkit may wake a little early or late: what is not due yet waits again.
    auto& self = *static_cast<Timeouts*>(timeouts);
    self.RunDue();
    // An early wake may run nothing, and the toolkit's timeout is already spent, so re-arm
    // regardless.
    self.WakeAtFirstDue();
}
