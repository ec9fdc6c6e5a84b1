// Log helpers of the network framework: every line goes through the infra
// print facility with module and version "Unknown". Internal header; other
// areas log through the infra facility directly.
#pragma once

#include <cstdarg>

namespace Zolva {
namespace NetFramework {

enum { NetLogFatal = 1, NetLogError = 2, NetLogWarn = 3, NetLogInfo = 4, NetLogTrace = 5, NetLogDebug = 6 };

void netLog(int level, const char* file, const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// The calling thread's id as the log prefix shows it.
int netTid();

// Ends the process with the infra assertion report.
[[noreturn]] void netAssertFailed(const char* expr, const char* func, const char* file, int line);

}  // namespace NetFramework
}  // namespace Zolva

// "[file:line] this:%p tid:%d, " lines of an object.
#define NF_LOG_OBJ(level, fmt, ...)                                                           \
  ::Zolva::NetFramework::netLog(level, __FILE__, __func__, __LINE__, "[%s:%d] this:%p tid:%d, " fmt, \
                                __FILE__, __LINE__, (const void*)this,                         \
                                ::Zolva::NetFramework::netTid(), ##__VA_ARGS__)
// "[file:line] tid:%d, " lines of a free or static function.
#define NF_LOG_FN(level, fmt, ...)                                                             \
  ::Zolva::NetFramework::netLog(level, __FILE__, __func__, __LINE__, "[%s:%d] tid:%d, " fmt,     \
                                __FILE__, __LINE__, ::Zolva::NetFramework::netTid(), ##__VA_ARGS__)
// Lines without a prefix of their own.
#define NF_LOG(level, fmt, ...) \
  ::Zolva::NetFramework::netLog(level, __FILE__, __func__, __LINE__, fmt, ##__VA_ARGS__)

#define NF_ASSERT(cond) \
  ((cond) ? (void)0 : ::Zolva::NetFramework::netAssertFailed(#cond, __PRETTY_FUNCTION__, __FILE__, __LINE__))
