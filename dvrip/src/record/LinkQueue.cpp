#include "dvrip/src/record/LinkQueue.h"

#include <arpa/inet.h>

#include "dvrip/src/core/Conn.h"

#include "dvrip/src/core/DvripLog.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/CircularQueue.h"
#include "nettransmit/Frame.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {

void recordLinkClient(const conn* main, int channel, NetTransmit::ClientInfo& info, uint32_t& address)
{
    info.channel = channel;
    info.streamType = 0;
    info.socketCount = 1;
    info.transMode = 4;
    address = 0;
    if (main == nullptr)
        return;
    info.userId = static_cast<int32_t>(main->ulConnSequenceFlag);
    in_addr peer{};
    if (::inet_pton(AF_INET, main->peerIp, &peer) == 1)
        address = peer.s_addr;
}

int pullLinkQueue(Infra::CMutex& lock, Utils::CircularQueue* queue, const NetTransmit::ClientInfo& own,
                  const NetTransmit::ClientInfo& asked, NetTransmit::CFrame& frame)
{
    if (asked.channel != own.channel || asked.userId != own.userId || asked.transMode != own.transMode) {
        DVRIP_WARN("%s:%d,OnPushFrame2NetTransmit failed!\n", __FILE__, __LINE__);
        return -1;
    }
    Infra::CGuard guard(lock);
    if (queue == nullptr || queue->empty())
        return -1;
    while (!queue->empty()) {
        NetTransmit::CFrame piece(queue->front());
        piece.setLevel(1);
        frame.append(piece);
        queue->pop();
    }
    return 0;
}

}  // namespace DVRIP
}  // namespace Zolva
