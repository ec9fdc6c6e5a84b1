// What the record and the compressed playback senders of a dynamic link
// share: the client their transmit session serves and the pull side of
// their packet queue.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Infra {
class CMutex;
}
namespace NetTransmit {
class CFrame;
struct ClientInfo;
}
namespace Utils {
class CircularQueue;
}

namespace DVRIP {

struct conn;

// The client of a record link: the channel, stream type 0, one socket,
// kind 4 and the main connection's login sequence id; `address` the main
// connection's IPv4 peer in network order (0 without one).
void recordLinkClient(const conn* main, int channel, NetTransmit::ClientInfo& info, uint32_t& address);

// When `asked` is the sender's own client (channel, user, kind), every
// queued packet is taken in order into `frame` as a level-1 piece: 0.
// -1 for another client or an empty (or missing) queue.
int pullLinkQueue(Infra::CMutex& lock, Utils::CircularQueue* queue, const NetTransmit::ClientInfo& own,
                  const NetTransmit::ClientInfo& asked, NetTransmit::CFrame& frame);

}  // namespace DVRIP
}  // namespace Zolva
