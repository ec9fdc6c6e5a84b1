#include "tests/e2e/PrivateNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace E2e {

namespace {

// The namespaces of the test thread, kept open for the process's life;
// -1 while it has none of its own.
struct Namespaces {
    int machine = -1;
    int own = -1;
};

// A new namespace starts with its loopback down.
bool loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return ok;
}

Namespaces enter()
{
    Namespaces ns;
    // Only the network: a user namespace cannot be made by a process with
    // threads (the test main's watchdog is one), and root needs none. The
    // change is the calling thread's; the watchdog stays where it was.
    const int machine = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (machine < 0)
        return ns;
    if (::unshare(CLONE_NEWNET) != 0) {
        ::close(machine);
        return ns;
    }
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (own >= 0 && loopbackUp()) {
        ns.machine = machine;
        ns.own = own;
        return ns;
    }
    // A network without a loopback serves no test: back to the machine's.
    if (::setns(machine, CLONE_NEWNET) != 0)
        std::fprintf(stderr, "e2e: no way back to the machine's network after a failed loopback\n");
    ::close(machine);
    if (own >= 0)
        ::close(own);
    return ns;
}

const Namespaces& namespaces()
{
    static const Namespaces ns = enter();
    return ns;
}

} // namespace

bool enterPrivateNetwork()
{
    return namespaces().own >= 0;
}

bool onMachineNetwork(const std::function<void()>& action)
{
    const Namespaces& ns = namespaces();
    if (ns.own < 0 || ::setns(ns.machine, CLONE_NEWNET) != 0) {
        action();
        return true;
    }
    action();
    return ::setns(ns.own, CLONE_NEWNET) == 0;
}

} // namespace E2e
