// Error codes of the JSON-RPC framework. They travel as the thread's last
// error from the place that detects a failure to the session, which writes
// code and registered text into the "error" object of the reply.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Infra {
struct SystemTime;
}

namespace RPCFramework {

enum RPCErrorCode : uint32_t {
    RPC_ERROR_PARSE = 0x10070000,
    RPC_ERROR_INVALID_REQUEST = 0x10070001,
    RPC_ERROR_METHOD_NOT_FOUND = 0x10070002,
    RPC_ERROR_INVALID_PARAM = 0x10070003,
    RPC_ERROR_INTERNAL = 0x10070004,
    RPC_ERROR_TIMEOUT = 0x10070005,
    RPC_ERROR_KEEPALIVE = 0x10070006,
    RPC_ERROR_NETWORK = 0x10070007,
    RPC_ERROR_UNKNOWN = 0x1007FFFF,
};

// Registers the texts of the codes with the process-wide registry.
void registerRPCErrorCodes();

// True for a real calendar time: year >= 1, month 1..12, a day that exists
// in that month, hour 0..23, minute and second 0..59. The weekday is not
// looked at.
bool isValidSystemTime(const Infra::SystemTime& time);

} // namespace RPCFramework
} // namespace Zolva
