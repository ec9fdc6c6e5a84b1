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

bool enter()
{
    // Only the network: a user namespace cannot be made by a process with
    // threads (the test main's watchdog is one), and root needs none. The
    // change is the calling thread's; the watchdog stays where it was.
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0 || ::unshare(CLONE_NEWNET) != 0) {
        if (home >= 0)
            ::close(home);
        return false;
    }
    if (loopbackUp()) {
        ::close(home);
        return true;
    }
    // A network without a loopback serves no test: back to the machine's.
    const bool back = ::setns(home, CLONE_NEWNET) == 0;
    ::close(home);
    if (!back)
        std::fprintf(stderr, "e2e: no way back to the machine's network after a failed loopback\n");
    return false;
}

} // namespace

bool enterPrivateNetwork()
{
    static const bool entered = enter();
    return entered;
}

} // namespace E2e
