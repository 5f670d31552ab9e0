// The points' real loop on the real platform, ended after a fixed number of dots (one pump
// each): dots per second from the moment the window is on the screen until the server has
// drawn the last dot. bench_points [dots]
#include <cstdlib>

#include "bench/support/BenchPlatform.h"
#include "bench/support/Measure.h"
#include "display/points/Form2.h"

namespace {

long dotCount = 200000;

class TimedPoints final : public points::Form2 {
public:
    void Form_Activate() override
    {
        bench::WaitUntilShown();
        BenchPlatform& platform = bench::CurrentPlatform();
        platform.ResetPumps();
        const double start = bench::NowSeconds();
        platform.AfterEveryPump([start](long pumps) {
            if (pumps < dotCount) {
                return;
            }
            bench::SyncWithServer();
            const double seconds = bench::NowSeconds() - start;
            bench::Report("dots", static_cast<double>(pumps));
            bench::Report("seconds", seconds);
            bench::Report("dots_per_second", static_cast<double>(pumps) / seconds);
            EndProgram();
        });
        Form2::Form_Activate(); // never returns
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        dotCount = std::max(1L, std::atol(argv[1]));
    }
    return bench::RunOnRealPlatform<TimedPoints>("zorv6");
}
