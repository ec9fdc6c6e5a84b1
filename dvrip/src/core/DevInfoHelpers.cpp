#include "dvrip/src/core/DevInfoHelpers.h"

#include "app/local/IEventManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

void getEventChannels(const char* eventName, uint8_t* bits, size_t byteCount)
{
    Json::Value channels(Json::arrayValue);
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (events && eventName != nullptr)
        events->getEventIndexes(eventName, channels);
    if (!channels.isArray() || bits == nullptr)
        return;
    for (Json::ArrayIndex i = 0; i < channels.size(); ++i) {
        int64_t n = Utils::jsonToInt64(channels[i]);
        if (n < 0 || static_cast<uint64_t>(n) >= static_cast<uint64_t>(byteCount) * 8)
            continue;
        bits[n / 8] = static_cast<uint8_t>(bits[n / 8] | (1u << (n % 8)));
    }
}

Json::Value getProductDefinition(const char* itemName)
{
    Json::Value value;
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (box && itemName != nullptr)
        box->getProductDefinition(itemName, value);
    return value;
}

int channelCount()
{
    return CDVRIPMagicBox::instance()->getChannelCount();
}

int getAudioInCount()
{
    // No audio-input component exists in this device.
    return 0;
}

int getAlarmInCount()
{
    return Comm::getAlarmInCount();
}

int getAlarmOutCount()
{
    return Comm::getAlarmOutCount();
}

}  // namespace DVRIP
}  // namespace Zolva
