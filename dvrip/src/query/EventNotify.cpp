// The pushes of subscribed events (0x69): run on the threads that deliver
// the events, so each builds its message in buffers of its own and reads
// the subscriptions through their atomic words.
#include <json/value.h>

#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/EventTexts.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

enum Kind : uint8_t { kindReport = 1, kindEvent = 2, kindChannel = 5 };

constexpr int kActionStart = 0;

struct Push {
    uint8_t head[kDvripHeaderSize] = {};
    Push(uint8_t kind, int code)
    {
        head[8] = kind;
        head[12] = static_cast<uint8_t>(code);
    }
};

}  // namespace

void CmdsDVRInfo::onAppEvent(int code, int channel, int action, int, const Json::Value* data)
{
    if (!isSubscribed(code))
        return;
    CAppEventCenter* center = CAppEventCenter::instance();
    switch (code) {
    case 25: case 26: case 27: case 28: case 43: {
        std::string text;
        if (!Query::trafficEventText(code, data != nullptr ? *data : Json::Value(), action == kActionStart ? 0 : 1,
                                     text))
            return;
        Push p(kindEvent, code);
        sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    case 38: {
        std::string text = Query::netMonitorText(action, channel, data);
        Push p(kindChannel, code);
        writeLE16(p.head + 20, static_cast<uint16_t>(channel));
        sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    case 47: {
        Push p(kindChannel, 1);
        writeLE16(p.head + 20, static_cast<uint16_t>(channel + 1));
        uint8_t word[4];
        writeLE32(word, action == kActionStart ? 1 : 0);
        sendEventMessage(p.head, word, sizeof word);
        return;
    }
    case 48: {
        uint32_t mask = 0;
        for (int i = 0; i < 32; ++i) {
            if (center->getEventState(7, i) == 1)
                mask |= 1u << i;
        }
        mask = action == kActionStart ? mask | 0x80000000u : mask & 0x7FFFFFFFu;
        Push p(kindEvent, 7);
        uint8_t word[4];
        writeLE32(word, mask);
        sendEventMessage(p.head, word, sizeof word);
        return;
    }
    case 151: {
        std::string text = data != nullptr ? Utils::jsonToText(*data) : std::string();
        Push p(kindEvent, code);
        sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    case 155: {
        std::string text = Query::positionText(data != nullptr ? *data : Json::Value());
        Push p(kindEvent, code);
        sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    case 190: {
        std::string text = Query::storageEventText(action != kActionStart);
        Push p(kindEvent, code);
        sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
        return;
    }
    default: {
        Push p(kindEvent, code);
        int base = 0;
        if (code >= 1 && code <= 4 && channel > 0) {
            base = channel / 32 * 32;
            p.head[13] = static_cast<uint8_t>(channel / 32);
        }
        uint32_t mask = 0;
        for (int i = 0; i < 32; ++i) {
            if (center->getEventState(code, base + i) != 0)
                mask |= 1u << i;
        }
        uint8_t word[4];
        writeLE32(word, mask);
        sendEventMessage(p.head, word, sizeof word);
        return;
    }
    }
}

void CmdsDVRInfo::onPTZStatus(int channel, const Json::Value& status)
{
    if (!Query::isPtzStatus(status)) {
        DVRIP_WARN("%s:%d,onPTZStatus table is not valid!", __FILE__, __LINE__);
        return;
    }
    if (!isSubscribed(23) || m_OprConn == nullptr || m_OprConn->sock == nullptr)
        return;
    std::string text = Query::ptzStatusText(channel, status, 511);
    Push p(kindReport, 23);
    sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
}

void CmdsDVRInfo::onDeviceDiscovered(const Json::Value& list)
{
    if (!Utils::jsonIsArrayOrNull(list))
        return;
    std::string text = Query::discoveryText(list);
    Push p(kindReport, 29);
    sendEventMessage(p.head, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace DVRIP
}  // namespace Zolva
