#pragma once

// A virtual server short of memory, for the tests of a picture the server refuses.

#include <sys/types.h>

#include <optional>

namespace e2e {

// The process's address space in kilobytes (VmSize).
long AddressSpaceKb(pid_t pid);

// The server's memory limited, as `ulimit -v` would have it at start, to what it holds now
// and `headroomKb` more: a picture larger than that is refused (BadAlloc), smaller requests
// are served. Only the soft limit; nothing: unlimited again.
void LimitAddressSpace(pid_t pid, std::optional<long> headroomKb);

} // namespace e2e
