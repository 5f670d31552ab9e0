#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// A relay between X clients and a server on this machine: a display of its own that passes
// every byte on, optionally late by a fixed delay each way (a remote display's round trip,
// here), and reads the protocol as it passes to log each client's requests and which of them
// the server answered with a reply.
//
//     XRelay relay(display.Name(), {.oneWayDelaySeconds = 0.005});
//     ChildProcess app(ZORV5_PATH, {.display = relay.Name()});
//     ... relay.Requests(), relay.BlockingRoundTrips()
class XRelay {
public:
    struct Request;
    struct Options {
        // Each byte reaches the other end this long after the relay read it.
        double oneWayDelaySeconds = 0;
        // From the first request this accepts on, as the relay reads it, everything the
        // server sends is kept from the clients, as HoldServerBytes(true) keeps it.
        std::function<bool(const Request&)> holdServerBytesFrom = {};
    };

    // One request as the client sent it.
    struct Request {
        int connection;         // 0 for the first client that connected, and so on
        unsigned long sequence; // the request's number on its connection, from 1
        int major;              // the opcode
        int minor;              // the second byte: an extension's minor opcode
        bool replied;           // the server sent a reply to it (so the client could wait for it)
        bool waitedFor;         // its reply was one of BlockingRoundTrips
        double sentAt;          // when the relay read it (steady clock, seconds)
        std::string head = {};  // its first 32 bytes (fewer where it is shorter)
        bool bigEndian = false; // the client's byte order

        // The 16-bit field at `offset` bytes into the request; 0 beyond its head.
        int Card16(std::size_t offset) const
        {
            if (offset + 2 > head.size()) {
                return 0;
            }
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
            return bigEndian ? byte(offset) << 8 | byte(offset + 1)
                             : byte(offset + 1) << 8 | byte(offset);
        }
    };

    // serverDisplay: the server's name, ":N" (its local socket).
    explicit XRelay(const std::string& serverDisplay, Options options);
    XRelay(const XRelay&) = delete;
    XRelay& operator=(const XRelay&) = delete;
    ~XRelay();

    // The relay's display, ":M", for the clients' DISPLAY.
    const std::string& Name() const;

    // Every request seen so far, in the order read, all connections.
    std::vector<Request> Requests() const;
    // A request's name: a core request's by its opcode, an extension's as the client named
    // it in QueryExtension on the same connection ("RANDR:4"), else the numbers.
    std::string NameOf(const Request& request) const;
    // The replies a client waited for: a reply to the last request the client had sent when
    // the reply reached it, so that it sent nothing more until it came. Counted for the
    // connection given, up to now.
    int BlockingRoundTrips(int connection = 0) const;
    // The requests the client sent with a reply or an error having reached it since its
    // previous one. For a client that sends a batch only once the answer it needs is in, and
    // ends with a round trip of its own, these are its waits, whichever of a batch's answers
    // it waited for (BlockingRoundTrips sees only those to the batch's last request).
    int RequestsAfterAnswers(int connection = 0) const;
    // Connections accepted so far.
    int Connections() const;

    // From now on, keeps everything the server sends (replies, events, errors) from the
    // clients, until released: what a client sends meanwhile it sends without an answer.
    // Released, all that was kept is handed on in order.
    void HoldServerBytes(bool held);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace e2e
