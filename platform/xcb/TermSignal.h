#pragma once

// TermSignal: SIGTERM, the end a screensaver manager sends its saver, as a descriptor the
// loop watches (Loop::Watch): the signal's handler writes a byte to a pipe of its own, and
// the program ends from the loop, cleanly, as from any handler. Other system calls go on
// (SA_RESTART); the loop's wait, interrupted, finds the pipe readable at its next turn.
// One at a time in a process; the signal's former handling comes back as it goes.

#include <signal.h>

class TermSignal {
public:
    TermSignal();
    ~TermSignal();
    TermSignal(const TermSignal&) = delete;
    TermSignal& operator=(const TermSignal&) = delete;

    // Readable once the signal came.
    int Descriptor() const { return readEnd_; }

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
    struct sigaction former_ {};
};
