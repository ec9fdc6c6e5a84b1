// Subscription keys of the JSON-RPC client side: the "proc" number a caller
// put into an attach request in the upper half, the server's subscription
// id ("SID") in the lower half. Shared by the client module and proxy.
#pragma once

#include <cstdint>
#include <map>

namespace Zolva {
namespace RPCFramework {

inline uint64_t makeSubscriptionKey(uint32_t procId, uint32_t sid)
{
    return static_cast<uint64_t>(procId) << 32 | sid;
}
inline uint32_t keyProc(uint64_t key)
{
    return static_cast<uint32_t>(key >> 32);
}
inline uint32_t keySid(uint64_t key)
{
    return static_cast<uint32_t>(key);
}

// The entry for `key`: an exact match, else the first entry in ascending key
// order that shares a non-zero half of the key (a notification may name only
// its callback or only its SID).
template <class Map>
typename Map::iterator findSubscription(Map& map, uint64_t key)
{
    auto exact = map.find(key);
    if (exact != map.end())
        return exact;
    const uint32_t proc = keyProc(key);
    const uint32_t sid = keySid(key);
    for (auto it = map.begin(); it != map.end(); ++it) {
        if ((proc != 0 && proc == keyProc(it->first)) || (sid != 0 && sid == keySid(it->first)))
            return it;
    }
    return map.end();
}

} // namespace RPCFramework
} // namespace Zolva
