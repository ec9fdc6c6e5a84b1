// Time and CPU readings of the load clients: the steady clock, and the CPU
// time (user and system) that the kernel counts for a process.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace Bench {

double nowSeconds();
// Seconds of CPU the process has used so far; -1 when it cannot be read.
double processCpuSeconds(pid_t pid);
// Seconds of CPU of the process's living threads, summed by thread name.
std::map<std::string, double> threadCpuSeconds(pid_t pid);

} // namespace Bench
