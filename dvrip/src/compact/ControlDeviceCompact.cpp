#include "dvrip/src/compact/ControlDeviceCompact.h"

#include <cstring>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDeviceDiscovery.h"
#include "app/local/IEventManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/INetApp.h"
#include "app/local/IRemoteDeviceManager.h"
#include "app/local/ISplit.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/ILog.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using Component::emptyServerInfo;
using Component::localClassId;

// Group 31 restores every group.
constexpr int32_t kAllGroups = 31;

struct RestoreGroup {
    int group;
    const char* tables[16];
};

// Groups 8 and 11 have no tables.
const RestoreGroup kRestoreGroups[] = {
    {0, {"General", "Locales", "VideoStandard", "Language", "MediaGlobal", "GUISet", "StorageGroup[0].OverWrite",
         "RemoteDeviceTimeSynchronization", "Holiday"}},
    {1, {"Encode", "VideoWidget", "VideoColor", "Talkback", "VideoWaterMark"}},
    {2, {"Record", "RecordStoragePoint", "RecordMode", "Snap", "SnapMode"}},
    {3, {"Comm"}},
    {4, {"DVRIP", "DDNS", "NAS", "Email", "UPNP", "NTP", "PPPoE", "AlarmServer", "Web", "Https", "WLan", "Mobile",
         "AccessFilter", "Network", "IPv6"}},
    {5, {"Alarm", "AlarmOut", "NetAlarm", "NetMonitorAbort", "ExAlarm", "ExAlarmOut", "ExRemoteCtrl",
         "StorageNotExist", "StorageFailure", "StorageLowSpace", "NetAbort", "IPConflict"}},
    {6, {"MotionDetect", "BlindDetect", "LossDetect", "UnFocusDetect", "MovedDetect", "AudioDetect"}},
    {7, {"Ptz"}},
    {9, {"ChannelTitle"}},
    {10, {"VideoInOptions"}},
    {12, {"VideoAnalyseGlobal", "VideoAnalyseModule", "VideoAnalyseRule", "VideoAnalyseSource"}},
    {13, {"RemoteDevice"}},
};

// Disk operations that put a disk's folders in a group.
struct DiskGroup {
    int32_t operation;
    const char* name;
};

const DiskGroup kDiskGroups[] = {
    {1, "ReadWrite"},
    {2, "ReadOnly"},
    {3, "Redundant"},
    {5, "Snapshot"},
};

constexpr int32_t kFormatDisk = 0;
constexpr int32_t kEjectDisk = 7;

// The restart check of a restored table: whether the default differs from
// what is stored where that matters for a running service.
bool needsRestart(const std::string& name, const Json::Value& current, const Json::Value& defaults)
{
    if (name == "VideoStandard")
        return current != defaults;
    const char* port = name == "DVRIP" ? "TCPPort" : (name == "Web" || name == "Https") ? "Port" : nullptr;
    if (port == nullptr)
        return false;
    return Utils::jsonMember(current, port) != Utils::jsonMember(defaults, port);
}

// A JSON integer (signed or unsigned, never a real or a boolean), else
// `def`.
int integerOr(const Json::Value& v, int def)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue ? Utils::jsonToInt(v) : def;
}

// The zero-terminated text of a fixed-width field, never read past it.
std::string fieldText(const uint8_t* record, size_t offset, size_t width)
{
    const char* text = reinterpret_cast<const char*>(record + offset);
    return std::string(text, strnlen(text, width));
}

}  // namespace

CControlDeviceCompact::CControlDeviceCompact() : m_timer("CControlDeviceCompact-timer")
{
    for (const RestoreGroup& group : kRestoreGroups) {
        for (const char* table : group.tables) {
            if (table != nullptr)
                m_restoreTable.emplace(table, group.group);
        }
    }
}

CControlDeviceCompact::~CControlDeviceCompact()
{
    m_timer.stopAndWait();
}

Infra::CVersion CControlDeviceCompact::getVersion()
{
    return Infra::CVersion("ControlDeviceCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CControlDeviceCompact::restoreConfig(int32_t group, int32_t* restartFlag)
{
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    int32_t unusedFlag = 0;
    int32_t& flag = restartFlag != nullptr ? *restartFlag : unusedFlag;
    for (const auto& row : m_restoreTable) {
        if (group != kAllGroups && row.second != group)
            continue;
        const char* name = row.first.c_str();
        // This device keeps no defaults: a table without one is left as it
        // is, and asks for no restart.
        Json::Value defaults;
        if (!config->getDefault(name, defaults))
            continue;
        if (flag != 1) {
            Json::Value current;
            config->getConfig(name, current);
            flag = needsRestart(row.first, current, defaults) ? 1 : 0;
        }
        int options = 0;
        submitCompactConfig(config, name, defaults, options);
        if (flag == 0 && (options & 3) != 0)
            flag = 1;
    }
    return true;
}

bool CControlDeviceCompact::ctrlHdd(int32_t operation, int32_t disk, const uint8_t*)
{
    Json::Value info;
    if (!CDVRIPConfigManager::instance()->getDeviceInfo(disk, info))
        return false;
    const Json::Value& name = Utils::jsonMember(info, "Name");
    if (!name.isString()) {
        DVRIP_ERROR("%s::%s:%d device info has no name!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    Component::TComPtr<Storage::IDevStorage> device =
        Component::getComponentInstance<Storage::IDevStorage>(name.asString(), localClassId, emptyServerInfo);
    if (!device) {
        DVRIP_ERROR("%s:%d,can't get IDevStoragePtr!\n", __FILE__, __LINE__);
        return false;
    }
    const Json::Value& partitions = Utils::jsonMember(info, "Partitions");
    if (operation == kFormatDisk) {
        if (!partitions.isArray() || !Utils::jsonMember(Utils::jsonIndex(partitions, 0), "FileSystem").isString())
            return false;
        for (const Json::Value& partition : partitions) {
            device->formatPartition(Utils::jsonGetString(partition, "Name").c_str(),
                                    Utils::jsonGetString(partition, "FileSystem").c_str());
        }
        if (Utils::jsonMember(info, "Media") == Json::Value("FLASH")) {
            Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
            if (box)
                box->restart();
        }
        return true;
    }
    if (operation == kEjectDisk)
        return device->eject();
    for (const DiskGroup& group : kDiskGroups) {
        if (group.operation != operation)
            continue;
        DVRIP_DEBUG("%s::%s:%d group name is %s\n", __FILE__, __func__, __LINE__, group.name);
        if (!partitions.isArray())
            return true;
        for (const Json::Value& partition : partitions) {
            const Json::Value& mount = Utils::jsonMember(partition, "MountOn");
            if (!mount.isString())
                continue;
            Component::TComPtr<Storage::IWorkDirectory> directory =
                Component::getComponentInstance<Storage::IWorkDirectory>(mount.asString(), localClassId,
                                                                        emptyServerInfo);
            if (!directory)
                continue;
            bool done = directory->setGroup(group.name);
            DVRIP_DEBUG("%s::%s:%d mount path:%s, set group:%s, suc:%d\n", __FILE__, __func__, __LINE__,
                        mount.asCString(), group.name, done ? 1 : 0);
        }
        return true;
    }
    return false;
}

bool CControlDeviceCompact::reboot()
{
    return scheduleAction(actionReboot);
}

bool CControlDeviceCompact::shutdown()
{
    return scheduleAction(actionShutdown);
}

bool CControlDeviceCompact::scheduleAction(Action action)
{
    // A request that arrives while the timer's action runs is carried out
    // at once; otherwise the one timer is armed again, so only the latest
    // of two quick requests happens.
    if (m_timer.isRunning()) {
        runAction(action);
        return true;
    }
    m_timer.start(Infra::CTimer::Proc(&CControlDeviceCompact::onTimer, this), actionDelayMs, 0, action);
    return true;
}

void CControlDeviceCompact::onTimer(unsigned int action)
{
    runAction(action);
}

void CControlDeviceCompact::runAction(unsigned int action)
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box)
        return;
    if (action == actionReboot)
        box->reboot();
    else if (action == actionShutdown)
        box->shutdown();
}

bool CControlDeviceCompact::clearLog(int32_t)
{
    Component::TComPtr<Manager::ILog> log = Component::getComponentInstance<Manager::ILog>(Component::ComSelChannelInfo());
    return log && log->clear();
}

bool CControlDeviceCompact::syncNTPTime()
{
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    Component::TComPtr<NetApp::INetApp> netApp = Component::getLocalInstance<NetApp::INetApp>();
    if (!config || !netApp)
        return false;
    Json::Value ntp;
    if (!config->getConfig("NTP", ntp) || ntp.isNull())
        return false;
    const Json::Value& address = Utils::jsonMember(ntp, "Address");
    const Json::Value& port = Utils::jsonMember(ntp, "Port");
    const Json::Value& zone = Utils::jsonMember(ntp, "TimeZone");
    if (!address.isString() || !Utils::jsonIsSignedInt32(port) || !Utils::jsonIsSignedInt32(zone))
        return false;
    return netApp->adjustTimeWithNTP(address.asCString(), port.asInt(), zone.asInt());
}

bool CControlDeviceCompact::setSplitMode(const int32_t* modes)
{
    if (modes == nullptr)
        return false;
    Component::TComPtr<Display::ISplit> split =
        Component::getComponentInstance<Display::ISplit>(0, localClassId, emptyServerInfo);
    return split && split->setMode(modes[0], modes[1]);
}

bool CControlDeviceCompact::findDeviceInfo(const std::string& uuid, std::string& userName, std::string& password,
                                           int& port, int& httpPort)
{
    Component::TComPtr<DeviceManager::IRemoteDeviceManager> manager =
        Component::getLocalInstance<DeviceManager::IRemoteDeviceManager>();
    if (!manager) {
        DVRIP_ERROR("%s::%s:%d Failed to get remote device manager component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    Json::Value all;
    if (!manager->getDeviceInfoAll(all)) {
        DVRIP_ERROR("%s::%s:%d Failed to get device info all!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    if (!Utils::jsonHasMember(all, uuid)) {
        DVRIP_ERROR("%s::%s:%d Failed to find corresponding uuid in all device info!\n", __FILE__, __func__,
                    __LINE__);
        return false;
    }
    const Json::Value& device = Utils::jsonMember(all, uuid);
    userName = Utils::jsonGetString(device, "UserName", userName);
    password = Utils::jsonGetString(device, "Password", password);
    port = integerOr(Utils::jsonMember(device, "Port"), port);
    httpPort = integerOr(Utils::jsonMember(device, "HttpPort"), httpPort);
    return true;
}

bool CControlDeviceCompact::modifyIpByBroadcast(const uint8_t* record)
{
    if (record == nullptr)
        return false;
    using L = AddressRecordLayout;
    const std::string mac = fieldText(record, L::macOffset, L::macWidth);
    const std::string uuid = mac + fieldText(record, L::typeOffset, L::typeWidth);

    Json::Value dvrip;
    if (Component::TComPtr<Manager::IConfigManager> config = compactConfigManager())
        config->getConfig("DVRIP", dvrip);
    std::string userName = dvripTextSetting(dvrip, kDiscoveryUserNameSetting, kDefaultDiscoveryUserName);
    std::string password = dvripTextSetting(dvrip, kDiscoveryPasswordSetting, kDefaultDiscoveryPassword);
    int port = 5000;
    int httpPort = 80;
    if (!findDeviceInfo(uuid, userName, password, port, httpPort))
        DVRIP_ERROR("%s::%s:%d Failed to findDeviceInfo!\n", __FILE__, __func__, __LINE__);

    Json::Value change;
    change["Port"] = port;
    change["HttpPort"] = httpPort;
    Json::Value& address = change["IPv4Address"];
    address["IPAddress"] = fieldText(record, L::ipOffset, L::ipWidth);
    address["SubnetMask"] = fieldText(record, L::maskOffset, L::maskWidth);
    address["DefaultGateway"] = fieldText(record, L::gatewayOffset, L::gatewayWidth);

    Component::TComPtr<NetApp::IDeviceDiscovery> discovery = Component::getLocalInstance<NetApp::IDeviceDiscovery>();
    if (!discovery) {
        DVRIP_ERROR("%s::%s:%d Failed to get deviceDiscovery component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    return discovery->setConfig(mac.c_str(), userName.c_str(), password.c_str(), change);
}

bool CControlDeviceCompact::trafficManualSnap(const uint8_t* record)
{
    if (record == nullptr)
        return false;
    const int32_t channel = static_cast<int32_t>(readLE32(record));
    const std::string sequence = fieldText(record, 4, 63);
    DVRIP_DEBUG("%s,%d szSequence No: %s, channel No: %d\n", __FILE__, __LINE__, sequence.c_str(), channel);
    Component::TComPtr<Manager::IEventManager> events = Component::getComponentInstance<Manager::IEventManager>(
        Component::ComSelChannelInfo(-1, nullptr, Component::Detail::getCurrentClientId()));
    if (!events) {
        DVRIP_ERROR("%s,%d get event manager component failed!!!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value data;
    data["SerialNo"] = sequence;
    return events->notify("TrafficManualSnap", 0, Manager::IEventManager::actionPulse, nullptr, &data);
}

void initControlDeviceCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<IControlDeviceCompact, CControlDeviceCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
