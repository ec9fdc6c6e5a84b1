#include "bench/tools/BenchSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace Bench {

bool parseLoadOptions(int argc, char** argv, const char* countName, LoadOptions& o)
{
    const std::string count = std::string("--") + countName;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--port")
            o.port = std::atoi(v.c_str());
        else if (k == count)
            o.count = std::atoi(v.c_str());
        else if (k == "--seconds")
            o.seconds = std::atof(v.c_str());
        else if (k == "--user")
            o.user = v;
        else if (k == "--password")
            o.password = v;
        else if (k == "--pid")
            o.pid = pid_t(std::atoi(v.c_str()));
        else if (k.rfind("--", 0) == 0)
            o.extra[k.substr(2)] = v;
        else
            return false;
    }
    return argc % 2 == 1 && o.port > 0 && o.count > 0 && o.seconds > 0;
}

int connectLoopback(int port, int timeoutSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

bool sendAll(int fd, const void* data, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t sent = ::send(fd, p, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        length -= size_t(sent);
    }
    return true;
}

bool readExactly(int fd, void* data, size_t length)
{
    auto* p = static_cast<uint8_t*>(data);
    while (length > 0) {
        const ssize_t got = ::recv(fd, p, length, 0);
        if (got <= 0)
            return false;
        p += got;
        length -= size_t(got);
    }
    return true;
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// utime + stime of a /proc stat file, and the name between its brackets.
double statCpu(const std::string& path, std::string* name)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return -1;
    char buf[4096] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Fields after the command name, which may hold spaces: state is field
    // 3, utime 14 and stime 15.
    const char* p = std::strrchr(buf, ')');
    const char* open = std::strchr(buf, '(');
    if (p == nullptr || open == nullptr || open > p)
        return -1;
    if (name != nullptr)
        name->assign(open + 1, p);
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double processCpuSeconds(pid_t pid)
{
    return statCpu("/proc/" + std::to_string(pid) + "/stat", nullptr);
}

std::map<std::string, double> threadCpuSeconds(pid_t pid)
{
    std::map<std::string, double> byName;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return byName;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::string name;
        const double cpu = statCpu(dir + "/" + e->d_name + "/stat", &name);
        if (cpu >= 0)
            byName[name] += cpu;
    }
    ::closedir(d);
    return byName;
}

} // namespace Bench
