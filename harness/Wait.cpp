/*
 * Throws failures with the caller's place in front, and stretches timeouts by one factor from the
 * environment.
 */
#include "harness/Wait.h"

#include <cstdlib>
#include <string>

namespace e2e {

void Fail(const std::string& message, std::source_location where)
{
    throw HarnessFailure(std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                         ": " + message);
}

namespace {

double TimeoutScale()
{
    const char* text = std::getenv("ZORV_E2E_TIMEOUT_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    // atof gives 0 for text that is no number; that or a negative leaves timeouts unscaled.
    return scale > 0 ? scale : 1.0;
}

} // namespace

Duration Scaled(Duration timeout)
{
    // Read once, at the first call; later changes to the variable do nothing.
    static const double scale = TimeoutScale();
    return Duration(static_cast<Duration::rep>(static_cast<double>(timeout.count()) * scale));
}

Duration DefaultTimeout() { return Scaled(10s); }

} // namespace e2e
