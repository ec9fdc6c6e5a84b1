#include "dvrip/src/config/DeviceQueries.h"

#include <algorithm>

#include <json/value.h>

#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

using Component::emptyServerInfo;
using Component::localClassId;

namespace {

const char* const kDeviceInfo = "Zolva::DVRIP::CDVRIPConfigManager::getDeviceInfo";
const char* const kHoldTime = "Zolva::DVRIP::CDVRIPConfigManager::getShortestStorageGroupFileHoldTime";

Component::TComPtr<Media::IDevVideoEnc> encoderOf(int channel)
{
    return Component::getComponentInstance<Media::IDevVideoEnc>(channel, 0, 0, localClassId, emptyServerInfo);
}

}  // namespace

void packSyncChipInfo(const tagSyncChipInfo& info, uint8_t* record)
{
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<uint8_t>(info.capacity >> (8 * i));
    record[4] = static_cast<uint8_t>(info.channels);
    record[5] = static_cast<uint8_t>(info.channels >> 8);
    record[6] = static_cast<uint8_t>(info.syncChip);
    record[7] = static_cast<uint8_t>(info.syncChip >> 8);
}

int CDVRIPConfigManager::getSyncChipChannelsInfo(tagSyncChipInfo& info)
{
    Component::TComPtr<Media::IDevVideoEnc> encoder = encoderOf(0);
    if (!encoder) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return 0;
    }
    // An encoder that cannot tell its capacity reports none.
    unsigned int capacity = 0;
    encoder->getCLB(capacity);

    int channels = 0;
    for (int c = 0; c < CDVRIPMagicBox::instance()->getChannelCount(); ++c) {
        if (encoderOf(c))
            ++channels;
    }

    Component::TComPtr<Media::IDevVideoIn> input =
        Component::getComponentInstance<Media::IDevVideoIn>(0, localClassId, emptyServerInfo);
    if (!input) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return 0;
    }
    Json::Value caps;
    input->getCaps(caps);

    // The capacity in the record's unit, kept whole in 64 bits: from
    // 4194304 up it no longer fits and reads as the largest value.
    uint64_t scaled = static_cast<uint64_t>(capacity) * 1024 / 16;
    info.capacity = static_cast<uint32_t>(std::min<uint64_t>(scaled, 0xFFFFFFFFu));
    info.channels = static_cast<uint16_t>(channels);
    info.syncChip = Utils::jsonToInt(Utils::jsonMember(caps, "SyncChipChannels")) > 0 ? 1 : 0;
    info.filled = 1;
    return 1;
}

bool CDVRIPConfigManager::getDeviceInfo(int physicNo, Json::Value& out)
{
    Component::TComPtr<Storage::IStorage> storage = Component::getLocalInstance<Storage::IStorage>();
    if (!storage) {
        DVRIP_ERROR("%s::%s:%d Failed to get storage device manager component!\n", __FILE__, kDeviceInfo, __LINE__);
        return false;
    }
    Json::Value names;
    if (!storage->getDeviceNames(names)) {
        DVRIP_ERROR("%s::%s:%d Failed to get device list!\n", __FILE__, kDeviceInfo, __LINE__);
        return false;
    }
    if (!Utils::jsonIsArrayOrNull(names)) {
        DVRIP_ERROR("%s::%s:%d Device list is not array!\n", __FILE__, kDeviceInfo, __LINE__);
        return false;
    }
    for (Json::ArrayIndex i = 0; i < names.size(); ++i) {
        if (!names[i].isString())
            continue;
        const std::string name = names[i].asString();
        Component::TComPtr<Storage::IDevStorage> device =
            Component::getComponentInstance<Storage::IDevStorage>(name, localClassId, emptyServerInfo);
        if (!device) {
            DVRIP_WARN("%s::%s:%d Failed to get dev storage component, device name is %s\n", __FILE__, kDeviceInfo,
                       __LINE__, name.c_str());
            continue;
        }
        Json::Value info;
        if (!device->getDeviceInfo(info)) {
            DVRIP_WARN("%s::%s:%d Failed to get device info, device name is %s\n", __FILE__, kDeviceInfo, __LINE__,
                       name.c_str());
            continue;
        }
        const Json::Value& number = Utils::jsonMember(info, "PhysicNo");
        if (!Utils::jsonIsIntegral(number)) {
            DVRIP_WARN("%s::%s:%d device info has no PhysicNo or PhysicNo is not integral, device name is %s\n",
                       __FILE__, kDeviceInfo, __LINE__, name.c_str());
            continue;
        }
        if (Utils::jsonToInt64(number) == physicNo) {
            out = info;
            return true;
        }
    }
    return false;
}

bool CDVRIPConfigManager::getShortestStorageGroupFileHoldTime(int32_t& out)
{
    CConfigAccess access(kHoldTime);
    if (!access)
        return false;
    Json::Value groups;
    if (!access.read("StorageGroup", groups)) {
        DVRIP_ERROR("%s::%s:%d Failed to get storage group config!\n", __FILE__, kHoldTime, __LINE__);
        return false;
    }
    return Config::shortestFileHoldTime(groups, out);
}

namespace Config {

bool shortestFileHoldTime(const Json::Value& groups, int32_t& out)
{
    if (!Utils::jsonIsArrayOrNull(groups)) {
        DVRIP_ERROR("%s::%s:%d storage group is not array!\n", __FILE__, kHoldTime, __LINE__);
        return false;
    }
    // The minimum starts at the first group that has a hold time: a group
    // without one is skipped wherever it stands.
    bool found = false;
    uint32_t minimum = 0;
    for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
        const Json::Value& hold = Utils::jsonMember(groups[i], "FileHoldTime");
        if (!Utils::jsonIsIntegral(hold))
            continue;
        uint32_t value = static_cast<uint32_t>(Utils::jsonToWidth(hold, 32));
        if (!found || value < minimum)
            minimum = value;
        found = true;
    }
    out = static_cast<int32_t>(minimum);
    return found;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
