// The converters of the configuration side that reach the store and the
// device's components rather than convert on tables alone: channel titles,
// custom titles, auto maintenance with its storage-group hold time, disk
// information, the sync-chip record, and the DVRIP log text of log items.
// One input is a selector byte, a channel byte, a buffer-size byte, the
// received record, and optionally the marker "\0TABLES" followed by JSON
// with the stored tables and what the components answer: "DeviceNames" and
// "Disks" (name -> information) for storage, "Words" for the locale,
// "Items" for the log, "Capacity" and "Caps" for the encoder and the video
// input, "Interfaces", "Status" (with "Connected") and "UPnP" for the
// network application; the DHCP, DDNS list, 3G and iSCSI converters read
// the received bytes as their text or record. Buffers are of exactly the size given, so a write past one is
// seen; a stored write is a finding.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/ILocales.h"
#include "app/local/INetApp.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/DeviceQueries.h"
#include "dvrip/src/config/MaintainRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/ServiceRecords.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "fuzz/support/FuzzComponents.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::DVRIP;
using VlFuzz::TFuzzComponent;
using VlFuzz::TFuzzFactory;

namespace {

constexpr int kChannels = 4;

Json::Value g_tables;

const Json::Value& answer(const char* name)
{
    return Utils::jsonMember(g_tables, name);
}

class FuzzLocales : public TFuzzComponent<Manager::ILocales> {
public:
    std::string translate(const std::string& text) override
    {
        const Json::Value& word = Utils::jsonMember(answer("Words"), text);
        return word.isString() ? word.asString() : text;
    }
};

class FuzzStorage : public TFuzzComponent<Storage::IStorage> {
public:
    bool getDeviceNames(Json::Value& names) override
    {
        names = answer("DeviceNames");
        return !names.isNull();
    }
};

class FuzzDisk : public TFuzzComponent<Storage::IDevStorage> {
public:
    bool getDeviceInfo(Json::Value& info) override
    {
        info = Utils::jsonMember(answer("Disks"), name);
        return !info.isNull();
    }
    std::string name;
};

class FuzzDisks : public Storage::IDevStorage::IFactory {
public:
    FuzzDisks() { registerFactory(Storage::IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        if (name.empty())
            return nullptr;
        m_disk.name = name;
        return &m_disk;
    }
    Component::IUnknown* create(int) override { return nullptr; }

private:
    FuzzDisk m_disk;
};

class FuzzEncoder : public TFuzzComponent<Media::IDevVideoEnc> {
public:
    bool getChipsLadenBitrate(unsigned int& bitrate) override
    {
        bitrate = static_cast<unsigned int>(Utils::jsonToWidth(answer("Capacity"), 32));
        return true;
    }
};

class FuzzEncoders : public Media::IDevVideoEnc::IFactory {
public:
    FuzzEncoders() { registerFactory(Media::IDevVideoEnc::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel, int, int) override { return channel % 2 == 0 ? &m_encoder : nullptr; }

private:
    FuzzEncoder m_encoder;
};

class FuzzVideoIn : public TFuzzComponent<Media::IDevVideoIn> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = answer("Caps");
        return true;
    }
};

class FuzzVideoInputs : public Media::IDevVideoIn::IFactory {
public:
    FuzzVideoInputs() { registerFactory(Media::IDevVideoIn::iid()); }
    const char* clsid() override { return "Local"; }
    bool query(int& n) override
    {
        n = 0;
        return true;
    }
    Component::IUnknown* create(int) override { return &m_input; }

private:
    FuzzVideoIn m_input;
};

class FuzzNetApp : public TFuzzComponent<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int getNetInterfaces(Json::Value& interfaces) override
    {
        interfaces = answer("Interfaces");
        return 1;
    }
    bool getInterfaceStatus(const char*, Json::Value& status) override
    {
        status = answer("Status");
        return Utils::jsonToTruth(Utils::jsonMember(status, "Connected"));
    }
    bool getUPnPStatus(Json::Value& status) override
    {
        status = answer("UPnP");
        return true;
    }
};

// The network-service converters written by hand, both ways.
void fuzzNetService(int variant, const std::vector<uint8_t>& received)
{
    std::string text(received.begin(), received.end());
    std::string out;
    switch (variant) {
    case 0:
        Config::getDHCPConfig(out);
        Config::setDHCPConfig(text);
        break;
    case 1:
        Config::getDDNSConfig(out);
        Config::setDDNSConfig(text);
        Config::maskedField(text, "&&", 7);
        break;
    case 2:
        Config::getWirelessConfig(out);
        Config::setWirelessConfig(text);
        break;
    default: {
        CDVRIPConfigManager& converter = *CDVRIPConfigManager::instance();
        std::vector<uint8_t> record(Config::kIscsiRecord.size);
        converter.getRecord(Config::kIscsiRecord, record.data(), record.size());
        converter.setRecord(Config::kIscsiRecord, received.data(), received.size());
        break;
    }
    }
}

void fuzzLog(int variant)
{
    CDVRIPConfigManager& converter = *CDVRIPConfigManager::instance();
    const Json::Value& items = answer("Items");
    std::string text;
    int count = static_cast<int>(items.size());
    if (variant == 0) {
        converter.parseLogItem(items, text, count);
    } else if (variant == 1) {
        converter.parseLogItem2(items, text, count);
    } else {
        Json::Value translated;
        converter.RecursionInfo(items, translated);
        converter.getLogDetailString(translated, text);
        converter.translateSingle(Utils::jsonIndex(items, 0), Utils::jsonToText(Utils::jsonIndex(items, 1)),
                                  translated);
    }
    if (converter.nesting() != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Infra::setPrintLevel(0);
    Component::initComponentFramework();
    VlFuzz::FuzzConfigManager::tables = &g_tables;
    new TFuzzFactory<Manager::IConfigManager, VlFuzz::FuzzConfigManager>();
    new TFuzzFactory<Manager::ILocales, FuzzLocales>();
    new TFuzzFactory<Storage::IStorage, FuzzStorage>();
    new FuzzDisks();
    new FuzzEncoders();
    new FuzzVideoInputs();
    new TFuzzFactory<NetApp::INetApp, FuzzNetApp>();
    CDVRIPMagicBox::instance()->setCountsForTest(kChannels, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    int channel = static_cast<int>(static_cast<int8_t>(data[1]));
    size_t length = data[2];
    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::string_view body = VlFuzz::splitTablesInput(rest, g_tables);
    std::vector<uint8_t> received(body.begin(), body.end());

    CDVRIPConfigManager& converter = *CDVRIPConfigManager::instance();
    switch (data[0] % 13) {
    case 0: {
        std::vector<char> buffer(length);
        int used = static_cast<int>(length);
        converter.getChannelTitleConfig(buffer.data(), channel, &used);
        if (used < 0 || static_cast<size_t>(used) > length)
            std::abort();
        break;
    }
    case 1: {
        std::vector<uint8_t> buffer(length * 16);
        converter.getOSDConfig(buffer.data(), buffer.size(), channel);
        break;
    }
    case 2:
        converter.setOSDConfig(received.data(), received.size(), channel);
        break;
    case 3: {
        std::vector<uint8_t> record(Config::kAutoMaintainRecord.size);
        converter.getAutoMaintainConfig(record.data(), record.size());
        converter.setAutoMaintainConfig(received.data(), received.size());
        int32_t hold = 0;
        converter.getShortestStorageGroupFileHoldTime(hold);
        break;
    }
    case 4: {
        Json::Value info;
        converter.getDeviceInfo(channel, info);
        tagSyncChipInfo sync;
        converter.getSyncChipChannelsInfo(sync);
        break;
    }
    case 5:
    case 6:
    case 7:
        fuzzLog(data[0] % 13 - 5);
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        fuzzNetService(data[0] % 13 - 9, received);
        break;
    default: {
        std::vector<uint8_t> record(length);
        converter.getGUISetConfig(record.data(), record.size());
        converter.getMachineConfig(record.data(), record.size());
        converter.setMachineConfig(received.data(), received.size());
        break;
    }
    }
    return 0;
}
