#include "bench/tools/BenchClock.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace Bench {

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
