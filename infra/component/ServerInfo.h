// ClassID and ServerInfo: the two selectors of every component lookup.
//
// Neither owns its texts: the filler keeps them alive for the call. A null
// text counts as the empty text wherever texts are compared.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Component {

// A class name: client type, optionally followed by "." and a sub-name
// ("Local", "Local.StreamSource"). The whole text is the registry key; the
// part before the first "." selects the client.
struct ClassID {
    constexpr explicit ClassID(const char* n) : name(n) {}
    const char* name;
};

// The class of the running process.
extern const ClassID localClassId;

struct ServerInfo {
    const char* address;
    int32_t port;
    const char* userName;
    const char* password;
    const char* random;
    uint8_t loginType;
    uint8_t loginFlag;
    uint16_t rpcPort;  // neither copied nor compared by the framework
    const char* clientType;
    const char* ipAddr;
    const char* authorityType;
    const char* authorityInfo;
    int32_t option1;
    const char* passwordType;
    uint8_t option2;
    int32_t option3;
    int32_t option4;
    const char* deviceId;
    const char* proxyToken;
    const char* stochasticId;
    uint8_t reserved[56];
};

// The running process. Lookups recognise it by its address, not by its
// content: pass this very object (by reference, never a copy) to stay
// local; an all-zero ServerInfo of one's own names a remote server.
extern const ServerInfo emptyServerInfo;

}  // namespace Component
}  // namespace Zolva
