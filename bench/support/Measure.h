#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Time and figures shared by the benchmark processes and the driver that runs them.
namespace bench {

inline double NowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One figure of a run on standard output, for the driver: "name value".
inline void Report(const char* name, double value)
{
    std::printf("%s %.9g\n", name, value);
    std::fflush(stdout);
}

struct Summary {
    double median = 0;
    double low = 0;
    double high = 0;
    std::size_t count = 0;
};

// Gaps (NaN, a run that failed) are left out.
inline Summary Summarize(std::vector<double> values)
{
    std::erase_if(values, [](double value) { return std::isnan(value); });
    Summary summary;
    summary.count = values.size();
    if (values.empty()) {
        return summary;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    summary.median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    summary.low = values.front();
    summary.high = values.back();
    return summary;
}

} // namespace bench
