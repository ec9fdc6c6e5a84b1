// NetCorePoller: tells the connection core which of its sockets are ready.
// Owns its kernel object and its wake-up descriptor, not the sockets it
// watches: an owner forgets a socket before it closes it, since the number
// can be taken at once by a new socket.
//
// watch, forget and wait run on the network service thread only; wakeup
// may come from any thread and makes a wait that runs (or the next one)
// return at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zolva {
namespace DVRIP {

class NetCorePoller {
public:
    // Interest and readiness bits. An error or a hang-up is reported
    // whatever the interest.
    enum : uint32_t {
        eventIn = 1,
        eventOut = 2,
        eventError = 4,
        eventHangUp = 8,
    };

    struct Ready {
        void* tag;
        uint32_t events;
    };

    // The epoll set: a wait costs what is ready, not what is watched.
    static NetCorePoller* createEpoll();
    // poll(2) over every watched descriptor; the fallback where epoll is
    // missing.
    static NetCorePoller* createPoll();
    // epoll, else poll; null when neither can be set up.
    static NetCorePoller* create();

    virtual ~NetCorePoller() = default;

    // Starts watching `fd` for `events` (not 0), or changes the interest
    // and tag of a watched one. False when the system refuses.
    virtual bool watch(int fd, uint32_t events, void* tag) = 0;
    // Stops watching `fd`; nothing when it is not watched.
    virtual void forget(int fd) = 0;
    // Waits at most `timeoutMs` (0 only looks) and replaces `out` with
    // what is ready, each watched descriptor at most once; wake-ups are
    // consumed and not reported. The count, or -1 when the wait failed.
    virtual int wait(int timeoutMs, std::vector<Ready>& out) = 0;
    virtual void wakeup() = 0;
    // Descriptors watched now.
    virtual size_t watchedCount() const = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
