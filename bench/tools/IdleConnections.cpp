// Idle connections: N TCP connections that never send a byte, opened at
// once against one port of the running program, spread over loopback
// source addresses (--per-address each, within what one address may hold
// without a login). Reports how fast the program accepted them (its open
// descriptors, from /proc, until N more are open), the resident memory each
// costs it, and, while they are all open, how long a DVRIP login from
// 127.0.0.2 takes (--login-port).
//
//   vl_bench_idle --port 37777 --pid PID --connections 1000 [--per-address 50]
//                 [--login-port 37777 --user U --password W] [--wait 120]
//
// One result line: "idle port=P connections=N accepted=A reached=yes|no
// seconds=S accepted_per_s=R rss_growth_kb=K bytes_per_connection=B
// login_ms=L"; without "reached" the figures are those of the most
// connections the program held at once, S the time it took to get there.
// The login is the 0xA0 request ("user&&password") and its 0xB0 reply
// (result in byte 8), from the 32-byte DVRIP header layout.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/tools/BenchSupport.h"

namespace {

int openDescriptors(pid_t pid)
{
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return -1;
    int n = 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.')
            ++n;
    }
    ::closedir(d);
    return n;
}

long residentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// A non-blocking connect from `source` to 127.0.0.1:port; -1 on failure.
int startConnect(const std::string& source, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Milliseconds of a DVRIP login from 127.0.0.2; -1 when it failed.
double loginMs(int port, const std::string& user, const std::string& password)
{
    const double start = Bench::nowSeconds();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string ext = user + "&&" + password;
    std::vector<uint8_t> m(32 + ext.size());
    m[0] = 0xA0;
    m[3] = 0x60;
    Bench::put32(&m[4], uint32_t(ext.size()));
    std::memcpy(m.data() + 32, ext.data(), ext.size());
    uint8_t h[32];
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                    ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 &&
                    Bench::sendAll(fd, m.data(), m.size()) && Bench::readExactly(fd, h, sizeof h) && h[0] == 0xB0 &&
                    h[8] == 0;
    ::close(fd);
    return ok ? (Bench::nowSeconds() - start) * 1000 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::LoadOptions o;
    if (!Bench::parseLoadOptions(argc, argv, "connections", o) || o.pid <= 0) {
        std::fprintf(stderr, "usage: vl_bench_idle --port P --pid PID --connections N [--per-address K] "
                             "[--login-port P --user U --password W] [--wait S]\n");
        return 2;
    }
    const int perAddress = o.extra.count("per-address") ? std::atoi(o.extra["per-address"].c_str()) : 50;
    const int loginPort = o.extra.count("login-port") ? std::atoi(o.extra["login-port"].c_str()) : 0;
    const double waitSeconds = o.extra.count("wait") ? std::atof(o.extra["wait"].c_str()) : 120;
    rlimit r{};
    ::getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);

    const int baseFds = openDescriptors(o.pid);
    const long baseKb = residentKb(o.pid);
    std::vector<int> socks;
    socks.reserve(size_t(o.count));
    const double start = Bench::nowSeconds();
    for (int i = 0; i < o.count; ++i) {
        const int group = i / (perAddress > 0 ? perAddress : 1);
        const std::string source =
            "127." + std::to_string(1 + group / 62500) + "." + std::to_string(group / 250 % 250) + "." +
            std::to_string(1 + group % 250);
        const int fd = startConnect(source, o.port);
        if (fd < 0) {
            std::fprintf(stderr, "idle: connect %d failed: %s\n", i, std::strerror(errno));
            break;
        }
        socks.push_back(fd);
    }
    // The peak counts: a program that drops idle connections after a while
    // (or that did not log in in time) may be letting early ones go before
    // it has taken the last.
    const int target = baseFds + int(socks.size());
    int peak = openDescriptors(o.pid);
    double peakAt = Bench::nowSeconds() - start;
    long peakKb = residentKb(o.pid);
    while (peak < target && Bench::nowSeconds() - start < waitSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int fds = openDescriptors(o.pid);
        if (fds > peak) {
            peak = fds;
            peakAt = Bench::nowSeconds() - start;
            peakKb = residentKb(o.pid);
        }
    }
    const bool reached = peak >= target;
    const int accepted = peak - baseFds;
    const double login = loginPort > 0 ? loginMs(loginPort, o.user, o.password) : 0;
    long kb = peakKb;
    if (reached) {
        // Memory once the last accepts have settled.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kb = residentKb(o.pid);
    }
    const long growth = kb - baseKb;
    std::printf("idle port=%d connections=%zu accepted=%d reached=%s seconds=%.3f accepted_per_s=%.0f "
                "rss_growth_kb=%ld bytes_per_connection=%.0f login_ms=%.1f\n",
                o.port, socks.size(), accepted, reached ? "yes" : "no", peakAt,
                accepted > 0 && peakAt > 0 ? accepted / peakAt : 0.0, growth,
                accepted > 0 ? growth * 1024.0 / accepted : 0.0, login);
    std::fflush(stdout);
    for (int fd : socks)
        ::close(fd);
    // The program lets them go before the next round.
    const double closing = Bench::nowSeconds();
    while (openDescriptors(o.pid) > baseFds + 2 && Bench::nowSeconds() - closing < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
