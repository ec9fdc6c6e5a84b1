// 0x82: the on/off states of the alarm inputs and outputs, or the video
// loss of the channels.
#include <algorithm>
#include <vector>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

bool hasBit(const std::vector<uint8_t>& bits, int n)
{
    return n >= 0 && static_cast<size_t>(n / 8) < bits.size() && (bits[static_cast<size_t>(n / 8)] >> (n % 8)) & 1;
}

std::vector<uint8_t> activeChannels(const char* event, int count)
{
    std::vector<uint8_t> bits(static_cast<size_t>(std::max(count, 0) + 7) / 8, 0);
    getEventChannels(event, bits.data(), bits.size());
    return bits;
}

int alarmStates(CmdsDVRInfo& op)
{
    uint8_t* head = op.replyHead();
    head[8] = 0;
    int inputs = static_cast<uint8_t>(getAlarmInCount());
    int outputs = static_cast<uint8_t>(getAlarmOutCount());
    // Built apart and appended whole: a reply that fails half-way leaves
    // nothing behind in the shared buffer.
    std::vector<uint8_t> data{0, static_cast<uint8_t>(inputs), static_cast<uint8_t>(outputs)};
    std::vector<uint8_t> active = activeChannels("AlarmLocal", inputs);
    for (int i = 0; i < inputs; ++i)
        data.push_back(hasBit(active, i) ? 1 : 0);
    Component::TComPtr<Comm::IAlarm> alarm = Component::getLocalInstance<Comm::IAlarm>();
    uint32_t mask = 0;
    if (!alarm || !alarm->getOutState(mask)) {
        DVRIP_WARN("%s:%d, OnQueryDevice is failed!\n", __FILE__, __LINE__);
        return -1;
    }
    for (int i = 0; i < outputs; ++i)
        data.push_back(i < 32 && (mask >> i) & 1 ? 1 : 0);
    data.push_back(0);
    if (!op.appendReply(data.data(), static_cast<uint32_t>(data.size())))
        return -1;
    return op.sendShared();
}

int videoLoss(CmdsDVRInfo& op)
{
    uint8_t* head = op.replyHead();
    head[8] = 1;
    int channels = CDVRIPMagicBox::instance()->getChannelCount();
    int asked = op.request()[9];
    if (asked == 255) {
        int n = std::min(channels, 32);
        head[9] = 255;
        head[20] = head[21] = static_cast<uint8_t>(n);
        std::vector<uint8_t> lost = activeChannels("VideoLoss", n);
        std::vector<uint8_t> data(static_cast<size_t>(2 * n), 0);
        for (int i = 0; i < n; ++i)
            data[static_cast<size_t>(i)] = hasBit(lost, i) ? 1 : 0;
        if (!op.appendReply(data.data(), static_cast<uint32_t>(data.size())))
            return -1;
        return op.sendShared();
    }
    if (asked >= channels)
        return -1;
    head[9] = static_cast<uint8_t>(asked);
    writeLE32(head + kHdrExtLen, 0);
    head[20] = head[21] = 1;
    head[22] = hasBit(activeChannels("VideoLoss", asked + 1), asked) ? 1 : 0;
    head[23] = 0;
    return op.SendBackHead(0, head);
}

}  // namespace

int OnQueryAlarmState(CmdsDVRInfo& op)
{
    op.resetReplyHead(0x82);
    sharedReplyBuffer().reset(1);
    switch (op.request()[8]) {
    case 0:
        return alarmStates(op);
    case 1:
        return videoLoss(op);
    default:
        return -1;
    }
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
