// The adaptation library's log mask and its log macros. Every line of the
// library that belongs to a group (decisions, drops, link figures,
// configuration, per-frame trace) prints only when the group's bit is set
// in the process-wide mask; lines without a group follow the print level
// alone. The mask may be changed from any thread.
#pragma once

#include <cstdint>

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace NetAutoAdaptor {

enum LogLevel : uint32_t {
    logAdjust = 0x1,     // adaptation decisions
    logDrop = 0x4,       // drops and buffer limits
    logLink = 0x8,       // per-tick link figures
    logConfig = 0x10,    // configuration, thresholds, strategy
    logFrame = 0x10000,  // every frame pushed and popped
};

uint32_t getNaaLogMask();
void setNaaLogMask(uint32_t mask);
inline bool naaLogEnabled(uint32_t group) { return (getNaaLogMask() & group) != 0; }

}  // namespace NetAutoAdaptor
}  // namespace Zolva

#define NAA_PRINT(level, format, ...) \
    ZOLVA_PRINT((level), "NetAutoAdaptor", "Unknown", format __VA_OPT__(, ) __VA_ARGS__)

// A grouped line: printed at info level when `group` is set in the mask.
#define NAA_LOG(group, format, ...)                                               \
    do {                                                                          \
        if (::Zolva::NetAutoAdaptor::naaLogEnabled(group))                        \
            NAA_PRINT(::Zolva::Infra::printLevelInfo, format __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)
