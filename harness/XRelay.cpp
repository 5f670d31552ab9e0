/*
 * Sits between X clients and a local X server as a display of its own, passing bytes both ways
 * with an optional delay and logging the requests that go by. One thread runs the whole relay: it
 * accepts clients, opens a server connection for each, queues what either end sends with a due
 * time, and writes it on when due. Requests are parsed as they are read from the client, replies
 * as they are handed to it, so the log can tell whether the client sent anything more before an
 * answer arrived. The test's calls read the results under a mutex while that thread runs.
 */
#include "harness/XRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "harness/Wait.h"

namespace e2e {
namespace {

// Seconds on the steady clock, so due times and logged times can be compared with each other and
// do not jump when the system time is set.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The core protocol's requests by opcode; 0 and the gaps are unused.
const char* const coreRequests[128] = {nullptr,
                                       "CreateWindow",
                                       "ChangeWindowAttributes",
                                       "GetWindowAttributes",
                                       "DestroyWindow",
                                       "DestroySubwindows",
                                       "ChangeSaveSet",
                                       "ReparentWindow",
                                       "MapWindow",
                                       "MapSubwindows",
                                       "UnmapWindow",
                                       "UnmapSubwindows",
                                       "ConfigureWindow",
                                       "CirculateWindow",
                                       "GetGeometry",
                                       "QueryTree",
                                       "InternAtom",
                                       "GetAtomName",
                                       "ChangeProperty",
                                       "DeleteProperty",
                                       "GetProperty",
                                       "ListProperties",
                                       "SetSelectionOwner",
                                       "GetSelectionOwner",
                                       "ConvertSelection",
                                       "SendEvent",
                                       "GrabPointer",
                                       "UngrabPointer",
                                       "GrabButton",
                                       "UngrabButton",
                                       "ChangeActivePointerGrab",
                                       "GrabKeyboard",
                                       "UngrabKeyboard",
                                       "GrabKey",
                                       "UngrabKey",
                                       "AllowEvents",
                                       "GrabServer",
                                       "UngrabServer",
                                       "QueryPointer",
                                       "GetMotionEvents",
                                       "TranslateCoordinates",
                                       "WarpPointer",
                                       "SetInputFocus",
                                       "GetInputFocus",
                                       "QueryKeymap",
                                       "OpenFont",
                                       "CloseFont",
                                       "QueryFont",
                                       "QueryTextExtents",
                                       "ListFonts",
                                       "ListFontsWithInfo",
                                       "SetFontPath",
                                       "GetFontPath",
                                       "CreatePixmap",
                                       "FreePixmap",
                                       "CreateGC",
                                       "ChangeGC",
                                       "CopyGC",
                                       "SetDashes",
                                       "SetClipRectangles",
                                       "FreeGC",
                                       "ClearArea",
                                       "CopyArea",
                                       "CopyPlane",
                                       "PolyPoint",
                                       "PolyLine",
                                       "PolySegment",
                                       "PolyRectangle",
                                       "PolyArc",
                                       "FillPoly",
                                       "PolyFillRectangle",
                                       "PolyFillArc",
                                       "PutImage",
                                       "GetImage",
                                       "PolyText8",
                                       "PolyText16",
                                       "ImageText8",
                                       "ImageText16",
                                       "CreateColormap",
                                       "FreeColormap",
                                       "CopyColormapAndFree",
                                       "InstallColormap",
                                       "UninstallColormap",
                                       "ListInstalledColormaps",
                                       "AllocColor",
                                       "AllocNamedColor",
                                       "AllocColorCells",
                                       "AllocColorPlanes",
                                       "FreeColors",
                                       "StoreColors",
                                       "StoreNamedColor",
                                       "QueryColors",
                                       "LookupColor",
                                       "CreateCursor",
                                       "CreateGlyphCursor",
                                       "FreeCursor",
                                       "RecolorCursor",
                                       "QueryBestSize",
                                       "QueryExtension",
                                       "ListExtensions",
                                       "ChangeKeyboardMapping",
                                       "GetKeyboardMapping",
                                       "ChangeKeyboardControl",
                                       "GetKeyboardControl",
                                       "Bell",
                                       "ChangePointerControl",
                                       "GetPointerControl",
                                       "SetScreenSaver",
                                       "GetScreenSaver",
                                       "ChangeHosts",
                                       "ListHosts",
                                       "SetAccessControl",
                                       "SetCloseDownMode",
                                       "KillClient",
                                       "RotateProperties",
                                       "ForceScreenSaver",
                                       "SetPointerMapping",
                                       "GetPointerMapping",
                                       "SetModifierMapping",
                                       "GetModifierMapping",
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       "NoOperation"};

// The opcode matches the table above: entry 98 is QueryExtension. Its replies are what ties an
// extension's name to its major opcode.
constexpr int queryExtension = 98;
constexpr int errorType = 0;
constexpr int replyType = 1;
// Events are 32 bytes long except this type, which carries an extra length as replies do.
constexpr int genericEventType = 35;

// Rounds up to a multiple of 4, as X pads its variable fields: 5 gives 8, and 8 stays 8.
unsigned Pad4(unsigned length) { return (length + 3) & ~3u; }

// Bytes one way, held until they are due.
struct Chunk {
    // On the clock of Now(). The delay is the same for all chunks, so a queue is in due order and
    // looking at its front is enough.
    double due;
    std::string bytes;
};

// One client and the server socket opened for it. The relay's thread alone works on these while it
// runs, so nothing here is locked; what the test may read is copied into State's maps.
struct Connection {
    int index;
    int client;
    int server;
    std::deque<Chunk> toServer;
    std::deque<Chunk> toClient;
    bool bigEndian = false;
    // Client to server: the setup first, then requests.
    std::string requestBytes;
    bool setupSent = false;
    // Counts requests as the server does: 0 until the first, which is 1. Kept wider than the 16
    // bits a reply carries, so that Replied can rebuild the full number.
    unsigned long lastSequence = 0;
    bool answeredSinceRequest = false; // a reply or error reached the client since its last
    // Server to client, read as it is handed on.
    std::string replyBytes;
    bool setupAnswered = false;
    bool clientClosed = false;
    bool serverClosed = false;
    // The extension names asked for, by request sequence, until their replies say the opcode.
    std::map<unsigned long, std::string> extensionAsked;
    // By major opcode; Replied copies the whole map into State::extensions for NameOf.
    std::map<int, std::string> extensionNames;
};

} // namespace

// Everything the relay's thread and the test's calls share. It lives on the heap behind state_, so
// the thread's pointer to it stays good until the destructor has joined the thread.
struct XRelay::State {
    Options options;
    std::string name;
    std::string lockPath;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::string serverPath;
    std::thread thread;
    std::atomic<bool> stopping{false};
    // Set by the test through HoldServerBytes or by the relay's own thread in ParseRequests, and
    // read in Run without the mutex, hence atomic.
    std::atomic<bool> holdingServerBytes{false};
    // Makes the trigger work once: after the test lets the bytes go, a later matching request does
    // not hold them again.
    bool holdTriggered = false; // holdServerBytesFrom has accepted a request

    mutable std::mutex mutex; // what follows, read by the test while the thread runs
    std::vector<Request> requests;
    std::map<int, int> blocking;
    std::map<int, int> requestsAfterAnswers;
    std::map<int, std::map<int, std::string>> extensions;
    int connections = 0;

    // Not under the mutex: the relay's thread changes it, and the destructor goes through it only
    // after joining that thread.
    std::vector<std::unique_ptr<Connection>> open;

    // Reads in the byte order the client chose at setup, which the server answers in too. The
    // bytes 01 02 give 258 big-endian and 513 little-endian. The caller must have checked that
    // both bytes are there. The cast to unsigned char keeps bytes from 0x80 up from turning
    // negative.
    unsigned Read16(const Connection& c, const std::string& b, std::size_t at) const
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[at + i]); };
        return c.bigEndian ? (byte(0) << 8) | byte(1) : byte(0) | (byte(1) << 8);
    }
    unsigned long Read32(const Connection& c, const std::string& b, std::size_t at) const
    {
        // The high half comes first in big-endian order and second in little-endian order; Read16
        // sorts the bytes within each half.
        const unsigned long high = Read16(c, b, at + (c.bigEndian ? 0 : 2));
        const unsigned long low = Read16(c, b, at + (c.bigEndian ? 2 : 0));
        return (high << 16) | low;
    }

    // Logs the requests in what the client sent; keeps an incomplete one for later.
    void ParseRequests(Connection& c, double at)
    {
        std::string& b = c.requestBytes;
        std::size_t used = 0;
        if (!c.setupSent) {
            // The setup's fixed part is 12 bytes and holds the lengths of the two authorization
            // fields that follow, so nothing can be measured before it is complete.
            if (b.size() < 12) {
                return;
            }
            c.bigEndian = b[0] == 'B';
            // Each authorization field is padded by itself: a name of 18 bytes and data of 16 make
            // 12 + 20 + 16 = 48 bytes.
            const std::size_t length = 12 + Pad4(Read16(c, b, 6)) + Pad4(Read16(c, b, 8));
            if (b.size() < length) {
                return;
            }
            used = length;
            c.setupSent = true;
        }
        while (b.size() - used >= 4) {
            // Lengths on the wire count units of 4 bytes and include the header: a value of 6 is a
            // request of 24 bytes.
            std::size_t length = Read16(c, b, used + 2) * 4ul;
            if (length == 0) { // a big request: its length follows
                if (b.size() - used < 8) {
                    break;
                }
                length = Read32(c, b, used + 4) * 4ul;
            }
            // A length of 0 in the big form would move nothing forward and loop here without end.
            // An incomplete request stays in the buffer until more bytes come.
            if (length < 4 || b.size() - used < length) {
                break;
            }
            const int major = static_cast<unsigned char>(b[used]);
            const int minor = static_cast<unsigned char>(b[used + 1]);
            // Each complete request is numbered, with or without a reply, because the server
            // numbers them all; skipping one would match later replies to the wrong requests.
            ++c.lastSequence;
            // Counts the turns from answer to request, not the requests: one answer followed by
            // three requests adds 1.
            if (c.answeredSinceRequest) {
                c.answeredSinceRequest = false;
                std::lock_guard lock(mutex);
                ++requestsAfterAnswers[c.index];
            }
            // QueryExtension holds the name's length at byte 4 and the name from byte 8. The name
            // is remembered by sequence, as the reply brings the opcode but not the name.
            if (major == queryExtension && length >= 8) {
                const std::size_t nameLength = Read16(c, b, used + 4);
                if (8 + nameLength <= length) {
                    c.extensionAsked[c.lastSequence] = b.substr(used + 8, nameLength);
                }
            }
            {
                std::lock_guard lock(mutex);
                // Keeps at most the first 32 bytes, enough for the fixed fields of common
                // requests, so large image uploads do not fill the log. The two flags start false
                // and are set by Replied.
                requests.push_back({c.index, c.lastSequence, major, minor, false, false, at,
                                    b.substr(used, std::min<std::size_t>(length, 32)),
                                    c.bigEndian});
                // The predicate runs on the relay's thread with the mutex held, so it must not
                // call back into methods that take the mutex, such as Requests(): that would
                // deadlock.
                if (options.holdServerBytesFrom && !holdTriggered &&
                    options.holdServerBytesFrom(requests.back())) {
                    // This happens before ReadFrom queues the request for the server, so its
                    // answer cannot reach the client before the hold is in force. Server bytes
                    // already queued are held as well.
                    holdTriggered = true;
                    holdingServerBytes = true;
                }
            }
            used += length;
        }
        b.erase(0, used);
    }

    // Reads the replies in what the server sent, as it reaches the client.
    void ParseReplies(Connection& c)
    {
        std::string& b = c.replyBytes;
        std::size_t used = 0;
        if (!c.setupAnswered) {
            if (b.size() < 8) {
                return;
            }
            // The setup's answer is 8 bytes plus a length in units of 4 bytes, found at byte 6. It
            // has no sequence number, so it must be skipped before messages are read.
            const std::size_t length = 8 + Read16(c, b, 6) * 4ul;
            if (b.size() < length) {
                return;
            }
            used = length;
            c.setupAnswered = true;
        }
        while (b.size() - used >= 32) {
            // The top bit marks an event sent by another client with SendEvent; it is masked off
            // to leave the type.
            const int type = static_cast<unsigned char>(b[used]) & 0x7f;
            std::size_t length = 32;
            // Replies and generic events say at byte 4 how many units of 4 bytes follow the first
            // 32: a value of 3 makes 44 bytes in all.
            if (type == replyType || type == genericEventType) {
                length += Read32(c, b, used + 4) * 4ul;
            }
            if (b.size() - used < length) {
                break;
            }
            if (type == replyType) {
                Replied(c, Read16(c, b, used + 2), b, used);
            }
            // Errors count as answers here, but they do not go through Replied, so a request that
            // failed is not marked as replied and adds no blocking round trip.
            if (type == replyType || type == errorType) {
                c.answeredSinceRequest = true;
            }
            used += length;
        }
        b.erase(0, used);
    }

    // Matches a reply to its request in the log, learns an extension's opcode if that was the
    // question, and decides whether the client was waiting. Called as the reply is handed to the
    // client, so lastSequence shows what the client had sent by then.
    void Replied(Connection& c, unsigned shortSequence, const std::string& b, std::size_t at)
    {
        // The latest request whose number ends in these 16 bits.
        unsigned long sequence = (c.lastSequence & ~0xFFFFul) | shortSequence;
        // The low 16 bits have wrapped since that request. With lastSequence 0x10002 and a reply
        // numbered 0xFFFF, the first guess is 0x1FFFF, which was not sent yet; taking off 0x10000
        // gives 0xFFFF.
        if (sequence > c.lastSequence) {
            sequence -= 0x10000;
        }
        if (auto asked = c.extensionAsked.find(sequence); asked != c.extensionAsked.end()) {
            if (b[at + 8] != 0) { // present: its major opcode follows
                c.extensionNames[static_cast<unsigned char>(b[at + 9])] = asked->second;
            }
            c.extensionAsked.erase(asked);
        }
        std::lock_guard lock(mutex);
        extensions[c.index] = c.extensionNames;
        // The reply answers the newest request, so the client had sent nothing after it. With
        // requests 10, 11 and 12 sent together, the replies to 10 and 11 do not count and the one
        // to 12 does.
        const bool waited = sequence == c.lastSequence;
        if (waited) {
            ++blocking[c.index];
        }
        // Searched from the end, as the answered request is usually among the latest.
        for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
            if (request->connection == c.index && request->sequence == sequence) {
                request->replied = true;
                // A request can have several replies; once one was waited for, a later one does
                // not clear the mark.
                request->waitedFor = request->waitedFor || waited;
                break;
            }
        }
    }

    // As Xlib's clients reach a local server: its socket in the abstract namespace first,
    // which stays when the file in /tmp/.X11-unix is removed, then the file.
    int ConnectToServer() const
    {
        for (const bool abstract : {true, false}) {
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (server < 0) {
                return -1;
            }
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::size_t offset = abstract ? 1 : 0; // abstract: a leading 0
            // Leaves room for the leading 0 of the abstract form and for a closing 0.
            const std::size_t length = std::min(serverPath.size(), sizeof address.sun_path - 2);
            std::memcpy(address.sun_path + offset, serverPath.data(), length);
            // An abstract name is as long as the size says, and zeros after it would be part of
            // it, so the size must end exactly where the name does.
            const auto size =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + length);
            if (connect(server, reinterpret_cast<sockaddr*>(&address), size) == 0) {
                return server;
            }
            close(server);
        }
        return -1;
    }

    // Takes one waiting client and pairs it with a new server connection. If the server cannot be
    // reached, the client is closed at once and gets no index.
    void Accept()
    {
        const int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        const int server = ConnectToServer();
        if (server < 0) {
            close(client);
            return;
        }
        // Set after connecting, so that the connect itself may block, while later a server slow to
        // read cannot stall the other connections.
        fcntl(server, F_SETFL, O_NONBLOCK);
        auto connection = std::make_unique<Connection>();
        {
            std::lock_guard lock(mutex);
            // Indexes run from 0 in the order of acceptance and are not used again; the lock is
            // for Connections(), which reads the counter.
            connection->index = connections++;
        }
        connection->client = client;
        connection->server = server;
        open.push_back(std::move(connection));
    }

    // Reads what one end sent into the other way's queue; false once that end closed.
    bool ReadFrom(int fd, std::deque<Chunk>& queue, Connection* requestsOf)
    {
        char buffer[65536];
        // One read for each wakeup; if more is waiting, the next poll reports it again.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // An end closes on end of file or a real error. EAGAIN and EINTR mean only that there is
        // nothing to read now.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        if (got > 0) {
            const double now = Now();
            if (requestsOf != nullptr) {
                requestsOf->requestBytes.append(buffer, static_cast<std::size_t>(got));
                // Logged before the bytes are queued, so the log holds a complete request before
                // its last bytes go to the server.
                ParseRequests(*requestsOf, now);
            }
            queue.push_back({now + options.oneWayDelaySeconds,
                             std::string(buffer, static_cast<std::size_t>(got))});
        }
        return true;
    }

    // Hands on what is due; false if the end is gone.
    bool WriteDue(int fd, std::deque<Chunk>& queue, Connection* repliesOf)
    {
        const double now = Now();
        while (!queue.empty() && queue.front().due <= now) {
            Chunk& chunk = queue.front();
            // A closed end is an error to see, not a signal that ends the test.
            const ssize_t put = send(fd, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL);
            // A full socket buffer is no failure: the chunk stays at the front, and being due it
            // makes Run poll for POLLOUT.
            if (put < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            // Parses just the bytes the socket took, so a reply counts as having reached the
            // client when its last byte is handed over, not when the server sent it.
            if (repliesOf != nullptr) {
                repliesOf->replyBytes.append(chunk.bytes, 0, static_cast<std::size_t>(put));
                ParseReplies(*repliesOf);
            }
            chunk.bytes.erase(0, static_cast<std::size_t>(put));
            if (!chunk.bytes.empty()) {
                return true; // the rest when it can take it
            }
            queue.pop_front();
        }
        return true;
    }

    // The thread's loop: build the poll list, sleep until something arrives or falls due, then
    // read and write for each connection. It reads before it writes, so with no delay bytes can go
    // on in the same round.
    void Run()
    {
        while (!stopping) {
            // The order matters below: the listener, the wake pipe, then two entries for each
            // connection, client first.
            std::vector<pollfd> fds{{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            double nextDue = -1;
            for (const auto& c : open) {
                const auto want = [&](int fd, bool reading, const std::deque<Chunk>& out) {
                    short events = reading ? POLLIN : 0;
                    if (!out.empty()) {
                        // Asks for POLLOUT only once something is due. A socket is writable nearly
                        // all the time, so asking earlier would make poll return at once and spin
                        // until then.
                        if (out.front().due <= Now()) {
                            events |= POLLOUT;
                        } else if (nextDue < 0 || out.front().due < nextDue) {
                            nextDue = out.front().due;
                        }
                    }
                    fds.push_back({fd, events, 0});
                };
                // While held, the client is still read, but its queue sets neither POLLOUT nor a
                // due time. The entry is added all the same, to keep two slots for each
                // connection.
                if (holdingServerBytes) {
                    fds.push_back({c->client, static_cast<short>(c->clientClosed ? 0 : POLLIN), 0});
                } else {
                    want(c->client, !c->clientClosed, c->toClient);
                }
                want(c->server, !c->serverClosed, c->toServer);
            }
            int timeout = -1;
            if (nextDue >= 0) {
                // Rounds up to whole milliseconds: 2.3 ms left becomes 3, where cutting to 2 would
                // wake too early. Something already overdue gives 0, and with nothing pending the
                // timeout stays -1, which sleeps until an event.
                timeout = std::max(0, static_cast<int>((nextDue - Now()) * 1000.0 + 0.999));
            }
            if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
                return;
            }
            if (fds[0].revents & POLLIN) {
                Accept();
            }
            if (fds[1].revents & POLLIN) {
                char woken[64];
                // Empties the pipe, so that old wakeups do not make the next poll return at once.
                // The read end does not block, so the loop ends when nothing is left.
                while (read(wake[0], woken, sizeof woken) > 0) {
                }
            }
            std::size_t slot = 2;
            for (auto it = open.begin(); it != open.end();) {
                Connection& c = **it;
                // Accept may just have added a connection that this round's poll list does not
                // hold; it gets empty entries and is first read in the next round.
                const pollfd clientFd = slot < fds.size() ? fds[slot] : pollfd{};
                const pollfd serverFd = slot + 1 < fds.size() ? fds[slot + 1] : pollfd{};
                slot += 2;
                if (clientFd.revents & (POLLIN | POLLHUP | POLLERR)) {
                    // The read comes first in the expression, so it is made even when the end is
                    // already marked closed, and the mark is kept.
                    c.clientClosed = !ReadFrom(c.client, c.toServer, &c) || c.clientClosed;
                }
                if (serverFd.revents & (POLLIN | POLLHUP | POLLERR)) {
                    c.serverClosed = !ReadFrom(c.server, c.toClient, nullptr) || c.serverClosed;
                }
                // Held bytes stay in toClient. If the server closes meanwhile, the check below
                // finds that queue not empty and keeps the client connected until they are let go.
                bool alive = WriteDue(c.server, c.toServer, nullptr) &&
                             (holdingServerBytes || WriteDue(c.client, c.toClient, &c));
                // One end gone and everything it sent handed on: the other end goes too.
                if ((c.clientClosed && c.toServer.empty()) ||
                    (c.serverClosed && c.toClient.empty())) {
                    alive = false;
                }
                if (!alive) {
                    close(c.client);
                    close(c.server);
                    it = open.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
};

// Claims a free display number, listens on it and starts the thread. The server itself is first
// contacted when a client connects, so one that is not running does not show here.
XRelay::XRelay(const std::string& serverDisplay, Options options)
    : state_(std::make_unique<State>())
{
    state_->options = options;
    if (serverDisplay.size() < 2 || serverDisplay[0] != ':') {
        throw HarnessFailure("XRelay: a local display is needed, not '" + serverDisplay + "'");
    }
    // Cuts the number out of the display name: ":99.0" gives "99". Without a dot the count is
    // huge, and substr stops at the end of the string.
    state_->serverPath = "/tmp/.X11-unix/X" + serverDisplay.substr(1, serverDisplay.find('.') - 1);
    // A display number no server holds: its lock file taken as X servers take it, and the
    // socket in the abstract namespace, which clients on Linux try first.
    for (int number = 700 + static_cast<int>(getpid() % 200); number < 1100; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // O_EXCL makes creating the file the claim: of two processes trying the same number, one
        // succeeds and the other goes on to the next.
        const int lockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0) {
            continue;
        }
        const std::string pid = std::to_string(getpid());
        char text[12];
        // The X lock file format: the process number right-aligned in 10 characters and a newline,
        // 11 bytes in all. The twelfth byte of the buffer is the closing 0, which is not written.
        std::snprintf(text, sizeof text, "%10s\n", pid.c_str());
        [[maybe_unused]] const ssize_t written = write(lockFd, text, 11);
        close(lockFd);
        // A socket file with this number belongs to some other display even without a lock, so the
        // number is given up and the lock just taken is removed.
        if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) {
            unlink(lock.c_str());
            continue;
        }
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, path.data(), path.size()); // abstract: a leading 0
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener, 16) != 0) {
            close(listener);
            unlink(lock.c_str());
            continue;
        }
        state_->listener = listener;
        state_->lockPath = lock;
        state_->name = ":" + std::to_string(number);
        break;
    }
    if (state_->listener < 0) {
        throw HarnessFailure("XRelay: no free display number for the relay");
    }
    if (pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw HarnessFailure("XRelay: no pipe");
    }
    // Started last, when the listener and the pipe it polls are in place.
    state_->thread = std::thread([state = state_.get()] { state->Run(); });
}

XRelay::~XRelay()
{
    // Set before the wake byte is written: the other way round, the thread could wake, still see
    // false and go back to sleep, and join would not return.
    state_->stopping = true;
    [[maybe_unused]] const ssize_t written = write(state_->wake[1], "x", 1);
    state_->thread.join();
    // The thread has ended, so its connections can be closed here without a lock. Bytes still
    // queued are dropped.
    for (const auto& c : state_->open) {
        close(c->client);
        close(c->server);
    }
    close(state_->listener);
    close(state_->wake[0]);
    close(state_->wake[1]);
    unlink(state_->lockPath.c_str());
}

const std::string& XRelay::Name() const { return state_->name; }

// Returns a copy made under the lock, as the relay's thread may add to the log, and move it in
// memory, at any moment.
std::vector<XRelay::Request> XRelay::Requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Core requests, with majors below 128, are named from the table. An extension's request becomes
// its name and minor opcode, such as "RENDER:4", if this connection asked for the extension
// through the relay and the reply has been handed on; otherwise both numbers are given, such as
// "139:4".
std::string XRelay::NameOf(const Request& request) const
{
    if (request.major < 128) {
        const char* core = coreRequests[request.major];
        return core != nullptr ? core : "request " + std::to_string(request.major);
    }
    std::lock_guard lock(state_->mutex);
    const auto names = state_->extensions.find(request.connection);
    if (names != state_->extensions.end()) {
        if (const auto name = names->second.find(request.major); name != names->second.end()) {
            return name->second + ":" + std::to_string(request.minor);
        }
    }
    return std::to_string(request.major) + ":" + std::to_string(request.minor);
}

// Counts the replies that arrived while their request was still the connection's newest; 0 also
// for an index that does not exist.
int XRelay::BlockingRoundTrips(int connection) const
{
    std::lock_guard lock(state_->mutex);
    const auto found = state_->blocking.find(connection);
    return found != state_->blocking.end() ? found->second : 0;
}

// How often the connection sent a request after a reply or error had reached it; a run of requests
// after one answer counts once.
int XRelay::RequestsAfterAnswers(int connection) const
{
    std::lock_guard lock(state_->mutex);
    const auto found = state_->requestsAfterAnswers.find(connection);
    return found != state_->requestsAfterAnswers.end() ? found->second : 0;
}

void XRelay::HoldServerBytes(bool held)
{
    // Stored before the wakeup, so the loop sees the new value. Held bytes keep their due times,
    // so once let go, those already overdue are sent without a further delay.
    state_->holdingServerBytes = held;
    // The relay's loop looks again at what it may hand on.
    [[maybe_unused]] const ssize_t written = write(state_->wake[1], "x", 1);
}

// All connections accepted so far, closed ones included, so the valid indexes run from 0 to one
// less than this.
int XRelay::Connections() const
{
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

} // namespace e2e
