// Log lines and the trace mask of the JSON-RPC framework.
//
// The trace mask is one process-wide word, 0 at start and set only by the
// console command "rpccmd -log"; framework code tests single bits of it
// before its trace and info lines. Every line still passes the print level
// of the log facility.
#pragma once

#include <cstdint>

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace RPCFramework {

enum RPCTraceBit : int32_t {
    rpcTraceClient = 1,   // client-side traces
    rpcTraceServer = 2,   // server and session life
    rpcTraceRequest = 4,  // request flow
    rpcTraceMessage = 8,  // message texts
};

int32_t getRPCTraceMask();
void setRPCTraceMask(int32_t mask);
inline bool rpcTraceOn(int32_t bit) { return (getRPCTraceMask() & bit) != 0; }

} // namespace RPCFramework
} // namespace Zolva

#define RPC_LOG(level, format, ...)                                                          \
    ZOLVA_PRINT((level), "Unknown", "Unknown", format __VA_OPT__(, ) __VA_ARGS__)
#define RPC_ERROR(format, ...) RPC_LOG(::Zolva::Infra::printLevelError, format __VA_OPT__(, ) __VA_ARGS__)
#define RPC_WARN(format, ...) RPC_LOG(::Zolva::Infra::printLevelWarn, format __VA_OPT__(, ) __VA_ARGS__)
#define RPC_INFO(format, ...) RPC_LOG(::Zolva::Infra::printLevelInfo, format __VA_OPT__(, ) __VA_ARGS__)
#define RPC_TRACE(format, ...) RPC_LOG(::Zolva::Infra::printLevelTrace, format __VA_OPT__(, ) __VA_ARGS__)
#define RPC_DEBUG(format, ...) RPC_LOG(::Zolva::Infra::printLevelDebug, format __VA_OPT__(, ) __VA_ARGS__)
#define RPC_FATAL(format, ...) RPC_LOG(::Zolva::Infra::printLevelFatal, format __VA_OPT__(, ) __VA_ARGS__)
// An info line written only while `bit` of the trace mask is set.
#define RPC_TRACE_INFO(bit, format, ...)                                                      \
    do {                                                                                     \
        if (::Zolva::RPCFramework::rpcTraceOn(bit))                                          \
            RPC_INFO(format __VA_OPT__(, ) __VA_ARGS__);                                     \
    } while (0)
