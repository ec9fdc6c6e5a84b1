#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/config/ForwardingHandlers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/compact/IModifConfigCompact.h"
#include "dvrip/src/compact/IQueryConfigCompact.h"
#include "dvrip/src/config/CameraRecords.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/DeviceQueries.h"
#include "dvrip/src/config/DynamicItems.h"
#include "dvrip/src/config/MaintainRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/PtzRecords.h"
#include "dvrip/src/config/RecordingRecords.h"
#include "dvrip/src/config/RemoteStorageRecords.h"
#include "dvrip/src/config/ServiceRecords.h"
#include "dvrip/src/config/SnifferRecords.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr char kSource[] = "cmds_configupdate";

// The fixed slots of the PTZ and record-policy queries.
constexpr int kFixedSlots = 16;
constexpr uint32_t kPtzSize = 32;
constexpr uint32_t kPolicySize = 16;
constexpr uint32_t kCamControlSize = 128;
constexpr uint32_t kStorageSize = 344;
constexpr uint32_t kWlanSize = 200;
constexpr uint32_t kFtpSize = 8580;
constexpr uint32_t kDspBitRateSize = 32;
constexpr uint32_t kExCaptureSize = 32;
constexpr int kSnifferRecords = 4;

constexpr size_t kPppoeSize = 68;
constexpr size_t kPppoeUser = 4;
constexpr size_t kPppoePassword = 36;
constexpr size_t kPppoeTextChars = 31;
constexpr size_t kInterfaceNameChars = 31;

constexpr int kNotSaved = 4;

// A record of the per-channel types 41 and 44.
struct PerChannelType {
    const char* queryName;  // logged when the query cannot run
    uint32_t size;
    int (*get)(uint8_t* records, uint32_t length, int channel);
    int (*set)(const uint8_t* records, uint32_t length, int channel);
};

int getOsdRecords(uint8_t* records, uint32_t length, int channel)
{
    return CDVRIPConfigManager::instance()->getOSDConfig(records, length, channel);
}

int setOsdRecords(const uint8_t* records, uint32_t length, int channel)
{
    return CDVRIPConfigManager::instance()->setOSDConfig(records, length, channel);
}

const PerChannelType kStorageType{"Zolva::DVRIP::CmdsConfigUpdate::OnQueryStorage", kStorageSize, &getStorageConfig,
                                  &setStorageConfig};
const PerChannelType kOsdType{"Zolva::DVRIP::CmdsConfigUpdate::OnQueryOSDCfg", kOsdRecordSize, &getOsdRecords,
                              &setOsdRecords};

int queryPerChannel(const PerChannelType& type, ConfigRequest& request)
{
    const int n = channelCount();
    if (n <= 0) {
        DVRIP_ERROR("%s::%s:%d Failed to get channel count!\n", kSource, type.queryName, __LINE__);
        return 0;
    }
    std::vector<uint8_t> records(static_cast<size_t>(n) * type.size, 0);
    if (type.get(records.data(), static_cast<uint32_t>(records.size()), -1) == 0)
        request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int changePerChannel(const PerChannelType& type, ConfigRequest& request)
{
    const int n = channelCount();
    const int addressed = request.subType();
    int channel = -1;
    uint64_t expected = static_cast<uint64_t>(n > 0 ? n : 0) * type.size;
    if (addressed != 0) {
        channel = addressed - 1;
        expected = type.size;
        if (channel >= n) {
            DVRIP_TRACE_W(kSource, __LINE__);
            return kNotSaved;
        }
    }
    if (request.ext == nullptr || request.extLength != expected || expected == 0) {
        DVRIP_TRACE_W(kSource, __LINE__);
        return kNotSaved;
    }
    return type.set(request.ext, request.extLength, channel);
}

// The "IPAddress" of the interface that "Network"'s "DefaultInterface"
// names, when the network application gives its state.
bool defaultInterfaceAddress(std::string& address)
{
    Component::TComPtr<NetApp::INetApp> app = Component::getLocalInstance<NetApp::INetApp>();
    if (!app)
        return false;
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryPPPOECfg");
    Json::Value network;
    if (!access || !access.read("Network", network))
        return false;
    std::string name = Utils::jsonGetString(network, "DefaultInterface");
    if (name.size() > kInterfaceNameChars)
        name.resize(kInterfaceNameChars);
    Json::Value status;
    app->getInterfaceStatus(name.c_str(), status);
    address = Utils::jsonGetString(status, "IPAddress");
    return true;
}

}  // namespace

int queryPtzConfig(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryPTZCfg");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("Ptz", tables["Ptz"]))
        return 0;
    std::vector<uint8_t> records(kFixedSlots * kPtzSize, 0);
    for (int channel = 0; channel < kFixedSlots; ++channel) {
        uint8_t* record = records.data() + channel * kPtzSize;
        if (getPTZConfig(record, channel, tables) != 0) {
            // What the failed conversion filled is no record either.
            std::memset(record, 0, kPtzSize);
            break;
        }
    }
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int setPtzRecords(const uint8_t* records, uint32_t length)
{
    return setPTZConfig(records, length, -1);
}

int queryRecordPolicy(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryNewRecdCfg");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("Record", tables["Record"]) ||
        !access.read("RecordStoragePoint", tables["RecordStoragePoint"]))
        return 0;
    // Slots of channels the device does not have stay zero.
    std::vector<uint8_t> records(kFixedSlots * kPolicySize, 0);
    for (int channel = 0; channel < kFixedSlots; ++channel)
        getNewRecordConfig(records.data() + channel * kPolicySize, channel, tables);
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int setRecordPolicyRecords(const uint8_t* records, uint32_t length)
{
    return setNewRecordConfig(records, length, -1);
}

int getSnifferRecords(uint8_t* records, uint32_t length)
{
    return getSnifferConfig(records, length, kSnifferRecords);
}

int setSnifferRecords(const uint8_t* records, uint32_t length)
{
    return setSnifferConfig(records, length, kSnifferRecords);
}

int queryFtpConfig(ConfigRequest& request)
{
    DVRIP_TRACE("CFG_Ftp \n");
    // Without a record (no configuration manager, no storage entry) the
    // frame answers "not valid" rather than an empty record.
    std::vector<uint8_t> record(kFtpSize, 0);
    if (CDVRIPConfigManager::instance()->getRecord(kFtpRecord, record.data(), record.size()) == 0)
        request.appendRecord(record.data(), kFtpSize);
    return 0;
}

int queryCamControl(ConfigRequest& request)
{
    const int n = std::min(channelCount(), kFixedSlots);
    if (n <= 0)
        return 0;
    std::vector<uint8_t> records(static_cast<size_t>(n) * kCamControlSize, 0);
    if (getCamControlConfig(records.data(), static_cast<uint32_t>(records.size()), -1, n) == 0)
        request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int changeCamControl(ConfigRequest& request)
{
    // Every channel, not only the 16 a query answers.
    const int n = channelCount();
    if (n <= 0 || request.ext == nullptr || request.extLength != static_cast<uint64_t>(n) * kCamControlSize)
        return kNotSaved;
    return setCamControlConfig(request.ext, request.extLength, -1);
}

int queryStorageConfig(ConfigRequest& request)
{
    return queryPerChannel(kStorageType, request);
}

int changeStorageConfig(ConfigRequest& request)
{
    return changePerChannel(kStorageType, request);
}

int queryOsdConfig(ConfigRequest& request)
{
    return queryPerChannel(kOsdType, request);
}

int changeOsdConfig(ConfigRequest& request)
{
    return changePerChannel(kOsdType, request);
}

int queryPppoe(ConfigRequest& request)
{
    uint8_t record[kPppoeSize] = {};
    if (CDVRIPConfigManager::instance()->getRecord(kPppoeRecord, record, sizeof record) != 0)
        return 0;
    std::string text = textUpToNul(record + kPppoeUser, kPppoeTextChars + 1) + "&&" +
                       textUpToNul(record + kPppoePassword, kPppoeTextChars + 1) + "&&";
    std::string address;
    if (defaultInterfaceAddress(address))
        text += address;
    request.reply[20] = (readLE32(record) & 1) == 0 ? 1 : 0;
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int changePppoe(ConfigRequest& request)
{
    uint8_t record[kPppoeSize] = {};
    writeLE32(record, 1u - (request.head[20] & 1u));
    std::vector<std::string> fields = splitFields(request.extText(), "&&", true);
    fields.resize(2);
    if (fields[0].size() > kPppoeTextChars || fields[1].size() > kPppoeTextChars) {
        DVRIP_TRACE("OnModPPPOECfg>: pppoe username or passowrd is too long(32 bytes) to can't valid!\n");
        return -1;
    }
    std::memcpy(record + kPppoeUser, fields[0].data(), fields[0].size());
    std::memcpy(record + kPppoePassword, fields[1].data(), fields[1].size());
    return CDVRIPConfigManager::instance()->setRecord(kPppoeRecord, record, sizeof record);
}

int querySyncChip(ConfigRequest& request)
{
    tagSyncChipInfo info;
    CDVRIPConfigManager::instance()->getSyncChipChannelsInfo(info);
    DVRIP_TRACE("%d,%d,%d,%d\n", info.syncChip, info.filled, static_cast<int>(info.capacity), info.channels);
    uint8_t record[kSyncChipRecordSize] = {};
    packSyncChipInfo(info, record);
    request.appendRecord(record, sizeof record);
    return 0;
}

int changeLinkBandwidth(ConfigRequest& request)
{
    if (request.ext == nullptr || request.extLength <= 4)
        return 0;
    char text[31];
    std::snprintf(text, sizeof text, "%u", readLE32(request.ext) / 1024u);
    dynamicLinkCalls().setSessionOption(linkSessionOf(request.operation.connection()), dyReaderValue, text);
    return 0;
}

int queryDspBitRate(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryDSPBitRate");
    Json::Value table;
    if (access)
        access.read("DSPBitRateLimit", table);
    if (table.isNull()) {
        DVRIP_WARN("%s:%d, not find DSPBitRateLimit cfg!\n", kSource, __LINE__);
        request.appendHeader(2);
        return 0;
    }
    uint8_t record[kDspBitRateSize] = {};
    writeLE32(record, static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonMember(table, "BitRateLimit"), 32)));
    request.appendRecord(record, sizeof record);
    return 0;
}

int queryWlanConfig(ConfigRequest& request)
{
    uint8_t record[kWlanSize] = {};
    if (CDVRIPConfigManager::instance()->getRecord(kWlanRecord, record, sizeof record) == 1)
        request.appendRecord(nullptr, 0);
    else
        request.appendRecord(record, sizeof record);
    return 0;
}

int changeWlanConfig(ConfigRequest& request)
{
    if (request.ext == nullptr || request.extLength != kWlanSize)
        return kNotSaved;
    int result = CDVRIPConfigManager::instance()->setRecord(kWlanRecord, request.ext, request.extLength);
    return result == 1 ? kNotSaved : result;
}

int queryExCapture(ConfigRequest& request)
{
    auto compact = Component::getLocalInstance<Zolva2ProtocolCompact::IQueryConfigCompact>();
    if (!compact) {
        DVRIP_ERROR("%s::%s:%d Failed to get IQueryConfigCompact component!\n", kSource,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnQueryExCaptureCfg", __LINE__);
        return 0;
    }
    uint8_t record[kExCaptureSize] = {};
    if (compact->queryExCapture(record))
        request.appendRecord(record, sizeof record);
    return 0;
}

int changeExCapture(ConfigRequest& request)
{
    if (request.ext == nullptr || request.extLength != kExCaptureSize)
        return kValidateFailed;
    auto compact = Component::getLocalInstance<Zolva2ProtocolCompact::IModifConfigCompact>();
    if (!compact) {
        DVRIP_ERROR("%s::%s:%d Failed to get IModifConfigCompact component!\n", kSource,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnModExCaptureCfg", __LINE__);
        return kValidateFailed;
    }
    uint8_t record[kExCaptureSize];
    std::memcpy(record, request.ext, sizeof record);
    int flags = 0;
    compact->modifyExCapture(record, flags);
    return flags;
}

int queryVideoMatrix(ConfigRequest& request)
{
    auto compact = Component::getLocalInstance<Zolva2ProtocolCompact::IQueryConfigCompact>();
    if (!compact) {
        DVRIP_ERROR("%s::%s:%d Failed to get IQueryConfigCompact component!\n", kSource,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnQueryVideoMatrix", __LINE__);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (compact->queryVideoMatrix(bytes)) {
        request.reply[18] = 1;
        request.appendRecord(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return 0;
}

int changeVideoMatrix(ConfigRequest& request)
{
    if (request.head[18] != 1)
        return kValidateFailed;
    auto compact = Component::getLocalInstance<Zolva2ProtocolCompact::IModifConfigCompact>();
    if (!compact) {
        DVRIP_ERROR("%s::%s:%d Failed to get IModifConfigCompact component!\n", kSource,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnModVideoMatrix", __LINE__);
        return kValidateFailed;
    }
    std::vector<uint8_t> bytes;
    if (request.ext != nullptr)
        bytes.assign(request.ext, request.ext + request.extLength);
    int flags = 0;
    compact->modifyVideoMatrix(bytes, flags);
    return flags;
}

int queryReserved(ConfigRequest& request)
{
    request.reply[17] = request.head[17];
    request.appendHeader(2);
    return 0;
}

int changeReserved(ConfigRequest& request)
{
    request.reply[17] = request.head[17];
    request.reply[8] = 3;
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
