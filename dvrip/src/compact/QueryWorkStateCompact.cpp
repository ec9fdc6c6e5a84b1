#include "dvrip/src/compact/QueryWorkStateCompact.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "app/local/ILogicDeviceManager.h"
#include "app/local/INetApp.h"
#include "app/local/IStorage.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

// The event kind whose states 0xA1 reports per channel.
constexpr int kReportedEventKind = 4;

// Copies at most `limit` characters; a text that reaches the limit is not
// terminated (the caller zeroed the field).
void copyText(char* field, const std::string& text, size_t limit)
{
    std::memcpy(field, text.data(), std::min(text.size(), limit));
}

// The text member `key`, when it is one.
bool textMember(const Json::Value& object, const char* key, std::string& out)
{
    const Json::Value& v = Utils::jsonMember(object, key);
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

void copyIntMember(const Json::Value& object, const char* key, int32_t& field)
{
    const Json::Value& v = Utils::jsonMember(object, key);
    if (Utils::jsonIsSignedInt32(v))
        field = v.asInt();
}

}  // namespace

Infra::CVersion CQueryWorkStateCompact::getVersion()
{
    return Infra::CVersion("QueryWorkStateCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 24 2017");
}

bool CQueryWorkStateCompact::getRecordState(uint8_t* buffer, uint32_t& length)
{
    return readRecordState(buffer, length, "Mode");
}

bool CQueryWorkStateCompact::getExtraRecordState(uint8_t* buffer, uint32_t& length)
{
    return readRecordState(buffer, length, "ModeExtra1");
}

bool CQueryWorkStateCompact::readRecordState(uint8_t* buffer, uint32_t& length, const char* member)
{
    const uint32_t channels = static_cast<uint32_t>(CDVRIPMagicBox::instance()->getChannelCount());
    if (buffer == nullptr || length < channels)
        return false;
    length = channels;
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s:%d Failed to get config manager component!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value table;
    if (!config->getConfig("RecordMode", table) || table.isNull()) {
        DVRIP_ERROR("%s:%d Failed to get config RecordMode!\n", __FILE__, __LINE__);
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t mode = Utils::jsonToUInt(Utils::jsonMember(Utils::jsonIndex(table, i), member)) & 0xFF;
        if (mode > 2) {
            DVRIP_ERROR("%s:%d invalid record mode!\n", __FILE__, __LINE__);
            return false;
        }
        buffer[i] = static_cast<uint8_t>(2 - mode);
    }
    return true;
}

bool CQueryWorkStateCompact::getEventState(uint8_t* buffer, uint32_t& length)
{
    if (buffer == nullptr)
        return false;
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    length = std::min(static_cast<uint32_t>(std::max(channels, 0)), maxEventStates);
    CAppEventCenter* events = CAppEventCenter::instance();
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = static_cast<uint8_t>(events->getEventState(kReportedEventKind, static_cast<int>(i)));
    return true;
}

bool CQueryWorkStateCompact::getMobileNetInfo(const void*, uint8_t* buffer)
{
    if (buffer == nullptr)
        return false;
    Component::TComPtr<NetApp::INetApp> netApp = Component::getLocalInstance<NetApp::INetApp>();
    Json::Value signal;
    if (netApp && netApp->getMobileRSSI("3G", signal)) {
        static const char* const kinds[] = {"TD-SCDMA", "WCDMA", "CDMA1x", "EDGE", "EVDO"};
        for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i)
            buffer[i] = static_cast<uint8_t>(Utils::jsonToInt(Utils::jsonMember(signal, kinds[i])));
    } else {
        DVRIP_ERROR("%s:%d get GetMobileRSSI failed !!!\n", __FILE__, __LINE__);
    }
    Json::Value dial;
    if (netApp && netApp->getDialInfo("3G", dial)) {
        std::string network;
        if (textMember(dial, "Network", network))
            copyText(reinterpret_cast<char*>(buffer + 8), network, 15);
    } else {
        DVRIP_ERROR("%s:%d get DialInfo failed !!!\n", __FILE__, __LINE__);
    }
    return true;
}

bool CQueryWorkStateCompact::getISCSITargets(std::vector<std::string>& names)
{
    Component::TComPtr<Storage::IStorage> storage = Component::getLocalInstance<Storage::IStorage>();
    if (!storage) {
        DVRIP_ERROR("%s:%d Failed to get storage component!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value targets;
    if (!storage->getISCSITargetsAll(targets) || !targets.isArray()) {
        DVRIP_ERROR("%s:%d Failed to getiSCSITargetsAll!\n", __FILE__, __LINE__);
        return false;
    }
    for (const Json::Value& target : targets) {
        std::string name;
        if (textMember(target, "Name", name))
            names.push_back(name);
    }
    return true;
}

bool CQueryWorkStateCompact::getRemoteDeviceInfo(int32_t channel, Zolva2ProtocolCompact::RemoteDeviceInfo& info)
{
    const int local = CDVRIPMagicBox::instance()->getLocalChannelCount();
    const int total = CDVRIPMagicBox::instance()->getChannelCount();
    if (channel < local || channel >= total) {
        DVRIP_ERROR("%s:%d invalid chn:%d\n", __FILE__, __LINE__, channel);
        return false;
    }
    const uint32_t remoteIndex = static_cast<uint32_t>(channel - local);
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s:%d Failed to get config manager component!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value devices;
    if (!config->getConfig("RemoteDevice", devices)) {
        DVRIP_ERROR("%s:%d Failed to get remote device config!\n", __FILE__, __LINE__);
        return false;
    }
    Component::TComPtr<DeviceManager::ILogicDeviceManager> logic =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    if (!logic) {
        DVRIP_ERROR("%s:%d Failed to get logic device manager component!\n", __FILE__, __LINE__);
        return false;
    }
    // The logic device manager counts its channels as DVRIP does: local
    // ones first.
    int mainState = 0;
    int extraState = 0;
    logic->getConnectState(channel, "Main", &mainState);
    logic->getConnectState(channel, "Extra1", &extraState);
    const bool online = mainState == DeviceManager::ILogicDeviceManager::connectConnected ||
                        extraState == DeviceManager::ILogicDeviceManager::connectConnected;
    Json::Value camera;
    std::string deviceId;
    const bool bound = logic->getChannel(channel, camera) && camera.isObject() && textMember(camera, "DeviceID", deviceId);

    const uint32_t members = devices.isObject() ? devices.size() : 0;
    if (remoteIndex >= members) {
        DVRIP_ERROR("%s:%d not enough remote device elements according to the request, chn=%d, remote device size "
                    "is:%zu\n",
                    __FILE__, __LINE__, channel, static_cast<size_t>(members));
        return false;
    }
    if (!bound)
        return true;
    for (const std::string& name : devices.getMemberNames()) {
        if (name != deviceId)
            continue;
        const Json::Value& device = devices[name];
        info.channel = channel;
        copyText(info.state, online ? "Connected" : "Unconnect", sizeof info.state - 1);
        if (Utils::jsonMember(device, "PoE").isBool() && Utils::jsonMember(device, "PoE").asBool())
            copyIntMember(device, "PoEPort", info.poePort);
        std::string text;
        if (textMember(device, "DeviceType", text))
            copyText(info.deviceType, text, sizeof info.deviceType - 1);
        if (textMember(device, "Name", text))
            copyText(info.name, text, 63);
        if (textMember(device, "SerialNo", text))
            copyText(info.serialNo, text, sizeof info.serialNo - 1);
        copyIntMember(device, "VideoInputChannels", info.videoInputChannels);
        copyIntMember(device, "AudioInputChannels", info.audioInputChannels);
        copyIntMember(device, "AlarmOutChannels", info.alarmOutChannels);
        break;
    }
    return true;
}

void initQueryWorkStateCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<IQueryWorkStateCompact, CQueryWorkStateCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
