// The device's two protocol servers running in the fuzzing process, as the
// program starts them but without its window: the local device components
// on a scratch folder (one user "admin"/"admin"), the reactor pool, the
// JSON-RPC server and the DVRIP server with its real command handlers, both
// on free loopback ports.
#pragma once

#include <cstdint>

namespace VlFuzz {

struct DevicePorts {
    uint16_t dvrip = 0;
    uint16_t rpc = 0;
};

// Starts everything on the first call; later calls answer the same ports.
// Ends the process when the servers cannot be started.
const DevicePorts& startDevice();

} // namespace VlFuzz
