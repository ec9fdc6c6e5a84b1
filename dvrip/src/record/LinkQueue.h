// The pull side of a record link's packet queue, shared by the record and
// the compressed playback senders: what their transmit session takes.
#pragma once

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

// When `asked` is the sender's own client (channel, user, kind), every
// queued packet is taken in order into `frame` as a level-1 piece: 0.
// -1 for another client or an empty (or missing) queue.
int pullLinkQueue(Infra::CMutex& lock, Utils::CircularQueue* queue, const NetTransmit::ClientInfo& own,
                  const NetTransmit::ClientInfo& asked, NetTransmit::CFrame& frame);

}  // namespace DVRIP
}  // namespace Zolva
