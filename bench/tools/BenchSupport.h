// What the load clients share: their command line, loopback sockets,
// little-endian words, the steady clock, and the CPU time (user and system)
// that the kernel counts for a process and its threads.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Bench {

// "--port P --COUNT N --seconds S --user U --password W [--pid PID]", with
// COUNT named by the client ("clients", "viewers"); other "--key value"
// pairs land in `extra`.
struct LoadOptions {
    int port = 0;
    int count = 1;
    double seconds = 10;
    std::string user = "admin";
    std::string password = "admin";
    pid_t pid = 0;
    std::map<std::string, std::string> extra;
};
bool parseLoadOptions(int argc, char** argv, const char* countName, LoadOptions& options);

// A TCP connection to 127.0.0.1:port with a receive time-out; -1 on failure.
int connectLoopback(int port, int timeoutSeconds);
bool sendAll(int fd, const void* data, size_t length);
bool readExactly(int fd, void* data, size_t length);

void put32(uint8_t* p, uint32_t v);
uint32_t get32(const uint8_t* p);

double nowSeconds();
// Seconds of CPU the process has used so far; -1 when it cannot be read.
double processCpuSeconds(pid_t pid);
// Seconds of CPU of the process's living threads, summed by thread name.
std::map<std::string, double> threadCpuSeconds(pid_t pid);

} // namespace Bench
