// The packaging library's log line: module and version "Unknown", and a text
// that starts with "[file:line] tid:N, ".
#pragma once

namespace Zolva {
namespace StreamPackage {

enum { kLogError = 2, kLogWarn = 3, kLogInfo = 4, kLogDebug = 6 };

void packageLog(int level, const char* file, const char* function, int line, const char* format,
                ...) __attribute__((format(printf, 5, 6)));

}  // namespace StreamPackage
}  // namespace Zolva

#define SP_LOG(level, ...) \
    ::Zolva::StreamPackage::packageLog((level), __FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
