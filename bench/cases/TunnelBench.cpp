// The tunnel's real handler on the real platform: the time of its 1,001 frames, from the
// moment the window is on the screen until the server has drawn the last frame.
#include "bench/support/BenchPlatform.h"
#include "bench/support/Measure.h"
#include "display/tunnel/TunnelForm.h"

namespace {

class TimedTunnel final : public tunnel::TunnelForm {
public:
    void Form_Activate() override
    {
        bench::WaitUntilShown();
        BenchPlatform& platform = bench::CurrentPlatform();
        platform.ResetPumps();
        const double start = bench::NowSeconds();
        TunnelForm::Form_Activate();
        bench::SyncWithServer();
        bench::Report("seconds", bench::NowSeconds() - start);
        bench::Report("pumps", static_cast<double>(platform.Pumps()));
        EndProgram();
    }
};

} // namespace

int main() { return bench::RunOnRealPlatform<TimedTunnel>("zorv9"); }
