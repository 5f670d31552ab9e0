#pragma once

#include <chrono>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Thrown by every harness call that cannot do its job: a wait that ran out, a server that
// would not start, a display that went away. The harness knows no test framework: a test
// fails with the message (GoogleTest catches the exception), the benchmark driver notes it
// in its table. Either way the stack unwinds, so every destructor (every cleanup) still runs.
class HarnessFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws HarnessFailure with the caller's file and line in front of the message.
[[noreturn]] void Fail(const std::string& message,
                       std::source_location where = std::source_location::current());

// Shared CI machines stall for seconds, so waits are long; they end as soon as the condition
// holds. ZORV_E2E_TIMEOUT_SCALE (a number, e.g. 3) stretches every default timeout.
Duration DefaultTimeout();
Duration Scaled(Duration timeout);

inline constexpr Duration kPollInterval = 10ms;

// Polls `done` until it returns true; on timeout fails naming `what`.
// `describe`, when given, adds the last observed state to the failure message.
template <class Predicate, class Describe>
void WaitUntil(Predicate done, const std::string& what, Duration timeout, Describe describe,
               std::source_location where = std::source_location::current())
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) {
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail("timed out after " + std::to_string(timeout.count()) + " ms waiting for " + what +
                     describe(),
                 where);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

template <class Predicate>
void WaitUntil(Predicate done, const std::string& what, Duration timeout = DefaultTimeout(),
               std::source_location where = std::source_location::current())
{
    WaitUntil(
        done, what, timeout, [] { return std::string(); }, where);
}

// What must not happen: polls `holds` for the whole `span`, failing with `broken` as soon as
// it does not hold.
template <class Predicate>
void HoldsFor(Duration span, Predicate holds, const std::string& broken,
              std::source_location where = std::source_location::current())
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        if (!holds()) {
            Fail(broken, where);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace e2e
