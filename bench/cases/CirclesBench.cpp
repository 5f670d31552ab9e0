// The circles' real tick on the real platform: what one tick costs (the handler alone, and
// with its circle shown and drawn by the server), and when the ticks come.
// bench_circles [ticks]
#include <cstdlib>

#include "bench/support/BenchPlatform.h"
#include "bench/support/Measure.h"
#include "display/circles/Form2.h"

namespace {

int tickCount = 100;

class TimedCircles final : public circles::Form2 {
public:
    // The timer starts with the window, just before this.
    void Form_Load() override
    {
        Form2::Form_Load();
        bench::Report("loaded_at", bench::NowSeconds());
    }

    void Timer1_Timer() override
    {
        const double due = bench::NowSeconds();
        Form2::Timer1_Timer();
        const double drawn = bench::NowSeconds();
        bench::FlushDrawing();
        bench::SyncWithServer();
        const double shown = bench::NowSeconds();
        bench::Report("tick_at", due);
        bench::Report("tick_handler", drawn - due);
        bench::Report("tick_shown", shown - due);
        if (++ticks_ == tickCount) {
            EndProgram();
        }
    }

private:
    int ticks_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        tickCount = std::max(2, std::atoi(argv[1]));
    }
    return bench::RunOnRealPlatform<TimedCircles>("zorv5");
}
