// Log line of the DVRIP server core: module "DVRIP", printed through the
// process print facility (a running program prints nothing at level 0).
#pragma once

#include <ctime>

#include "infra/infra3/PrintLog.h"

#define DVRIP_LOG(level, format, ...) \
    ZOLVA_PRINT((level), "DVRIP", "1.0", format __VA_OPT__(, ) __VA_ARGS__)

#define DVRIP_ERROR(format, ...) DVRIP_LOG(::Zolva::Infra::printLevelError, format __VA_OPT__(, ) __VA_ARGS__)
#define DVRIP_WARN(format, ...) DVRIP_LOG(::Zolva::Infra::printLevelWarn, format __VA_OPT__(, ) __VA_ARGS__)
#define DVRIP_INFO(format, ...) DVRIP_LOG(::Zolva::Infra::printLevelInfo, format __VA_OPT__(, ) __VA_ARGS__)
#define DVRIP_TRACE(format, ...) DVRIP_LOG(::Zolva::Infra::printLevelTrace, format __VA_OPT__(, ) __VA_ARGS__)
#define DVRIP_DEBUG(format, ...) DVRIP_LOG(::Zolva::Infra::printLevelDebug, format __VA_OPT__(, ) __VA_ARGS__)

// The short "-W-<seconds>::<source>(<line>)" trace a handler leaves where it
// refuses a request or a step fails without a message of its own.
#define DVRIP_TRACE_W(source, line) \
    DVRIP_TRACE("-W-%d::%s(%d)\n", static_cast<int>(std::time(nullptr)), (source), (line))
