// IAutoRegLinkHost: what auto-registration needs of the network service:
// serving a connected socket as a DVRIP connection of an auto-register
// index and link (0 the registration link), closing them, and sending on
// them. The process uses the network service (netServiceLinkHost); tests
// put their own in its place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace DVRIP {

class IAutoRegLinkHost {
public:
    virtual ~IAutoRegLinkHost() = default;
    // True when the descriptor became a served connection (the host owns it
    // then); on false the caller still owns it.
    virtual bool registreAutoRegConn(int index, int link, int fd, const char* address) = 0;
    // Marks the first connection of the index (every one for -1) for closing.
    virtual bool closeAutoRegConn(int index) = 0;
    // Queues one message on the connection of the index and link.
    virtual bool sendAutoRegConn(int index, int link, const uint8_t* data, size_t length) = 0;
};

// The network service as host.
IAutoRegLinkHost* netServiceLinkHost();

} // namespace DVRIP
} // namespace Zolva
