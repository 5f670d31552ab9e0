/*
 * Reads a process's size from /proc and caps its growth from outside with prlimit.
 */
#include "tests/e2e/support/ServerMemory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace e2e {

long AddressSpaceKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            // stol skips the padding after the seven-character label and stops before "kB".
            return std::stol(line.substr(7));
        }
    }
    ADD_FAILURE() << "no VmSize for process " << pid;
    return 0;
}

void LimitAddressSpace(pid_t pid, std::optional<long> headroomKb)
{
    // The hard limit stays infinite, so a later call can raise the soft one again.
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    if (headroomKb) {
        // RLIMIT_AS counts bytes: 100000 kB held and 5000 more give 107520000.
        limit.rlim_cur = static_cast<rlim_t>(AddressSpaceKb(pid) + *headroomKb) * 1024;
    }
    ASSERT_EQ(prlimit(pid, RLIMIT_AS, &limit, nullptr), 0) << "prlimit on the X server";
}

} // namespace e2e
