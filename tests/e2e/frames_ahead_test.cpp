// How far a display's drawing runs ahead of the X server, read on the wire by a relay that
// keeps the server's answers from the program once it has sent its first frame: whatever the
// program sends after that, it sends without knowing how far the server has got.

#include "tests/e2e/support/E2e.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "harness/XRelay.h"

namespace {

using namespace e2e;

constexpr int kCopyArea = 62;

// A copy of the picture to the window: its width is the 16-bit field 24 bytes in.
bool IsCopy(const XRelay::Request& r) { return r.connection == 0 && r.major == kCopyArea; }
// A display's frame changes its whole picture; a dot a few pixels of it.
bool IsWholePictureCopy(const XRelay::Request& r) { return IsCopy(r) && r.Card16(24) > 500; }

int CountOf(const XRelay& relay, bool (*kind)(const XRelay::Request&))
{
    const std::vector<XRelay::Request> requests = relay.Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), kind));
}

// Until the program has sent nothing for a while: all it sends without an answer.
void WaitUntilQuiet(const XRelay& relay)
{
    WaitUntil(
        [&] {
            const std::size_t sent = relay.Requests().size();
            std::this_thread::sleep_for(Scaled(300ms));
            return relay.Requests().size() == sent;
        },
        "the program to stop sending");
}

class FramesAheadOverRelay : public E2eTest {};

// A frame sent ahead of the server is one that a key's dialog waits behind: held without an
// answer after its first frame, the tunnel sends about one frame more, not the animation; and
// once the answers come, it draws the rest of its frames.
TEST_F(FramesAheadOverRelay, TheTunnelSendsAboutOneFrameAheadOfTheServer)
{
    const Program& tunnel = ProgramNamed("zorv9");
    XRelay relay(Desktop().Name(), {.holdServerBytesFrom = IsWholePictureCopy});
    ChildProcess app(tunnel.path, {.display = relay.Name()});
    WaitUntil([&] { return CountOf(relay, IsWholePictureCopy) > 0; }, "the tunnel's first frame");
    WaitUntilQuiet(relay);

    // One frame's copy may be an expose's instead, read before the answers were held.
    const int framesAfterTheFirst = CountOf(relay, IsWholePictureCopy) - 1;
    EXPECT_LE(framesAfterTheFirst, 2) << "frames sent with no answer from the server";

    relay.HoldServerBytes(false);
    constexpr int kFrames = 1001;
    WaitUntil([&] { return CountOf(relay, IsWholePictureCopy) >= kFrames; },
              "the tunnel's 1,001 frames once the server answers", Scaled(60s));
}

// Dots pumped one at a time are no frames: with no answer from the server, the points go on
// drawing a great many of them.
TEST_F(FramesAheadOverRelay, ThePointsGoOnDrawingWithoutWaitingForTheServer)
{
    const Program& points = ProgramNamed("zorv6");
    XRelay relay(Desktop().Name(), {.holdServerBytesFrom = IsCopy});
    ChildProcess app(points.path, {.display = relay.Name()});
    WaitUntil([&] { return CountOf(relay, IsCopy) > 5000; },
              "5,000 dots sent with no answer from the server");
}

} // namespace
