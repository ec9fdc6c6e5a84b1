// The record engine of the DVRIP configuration commands and the text
// helpers, on what a peer sends and what a hand-edited "config1" holds:
// one input is a selector byte (below 0x80: which record or text; from 0x80
// on: which row of the configuration types, and query or change), a channel
// byte (for a row: request byte 24, the sub-type), the received record or
// text, and optionally the marker "\0TABLES" followed by the stored tables
// as JSON. Every registered record and text is reachable, besides a record
// of every field kind (device-wide and per channel) and texts in both
// layouts; so is every row of the configuration types, whose query or
// change runs against a store that answers the input's tables, a network
// application that lists one wired interface (or the stored interfaces and
// scans), and an alarm component and
// video-detection capabilities that the received bytes switch on and size
// (request bytes 17, 18, 20 and 25 are the first received byte; the fourth sizes the
// extended devices), and PTZ heads on the even channels whose protocol list
// is the stored table "PtzProtocols", and a logic device manager whose
// channel configurations are the members of the stored table
// "ChannelConfig" (the decoder text messages; 2 of the 4 channels are
// remote inputs); the configuration compacts of types 12 and 30 answer
// as the first received byte says. A crash, a sanitizer
// report, a conversion that writes outside its buffers or a peer's change
// that would be stored is a finding.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/ABuffer.h"
#include "app/local/IDevVideoDetect.h"
#include "app/local/INetApp.h"
#include "app/local/IPtz.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "app/local/IAlarm.h"
#include "app/local/ILogicDeviceManager.h"
#include "dvrip/src/compact/IModifConfigCompact.h"
#include "dvrip/src/compact/IQueryConfigCompact.h"
#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/RecordRegistry.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "fuzz/support/FuzzComponents.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::DVRIP;
using namespace Zolva::DVRIP::Config;

namespace {

constexpr int kChannels = 4;

void fuzzRecord(const RecordSpec& spec, int channel, std::string_view received, const Json::Value& stored)
{
    // The store's tables into a record buffer of exactly the needed size,
    // so that any write past it is seen.
    int first = 0;
    int count = 0;
    size_t length = spec.stride ? static_cast<size_t>(kChannels) * spec.stride : spec.size;
    if (channelWalk(spec, channel, kChannels, length, first, count)) {
        size_t used = count == 0 ? 0 : (count - 1) * static_cast<size_t>(spec.stride) + spec.size;
        std::vector<uint8_t> record(used);
        recordFromTables(spec, stored, record.data(), record.size(), channel, kChannels);
    }
    // The received bytes into the stored tables, as they are.
    std::vector<uint8_t> in(received.begin(), received.end());
    Json::Value tables = stored;
    if (recordToTables(spec, in.data(), in.size(), tables, channel, kChannels) == 0)
        Utils::jsonWriteCompact(tables);
}

void fuzzText(const TextSpec& spec, std::string_view received, const Json::Value& stored)
{
    std::string text;
    textFromTables(spec, stored, text);
    Json::Value tables = stored;
    if (textToTables(spec, received, tables) == 0)
        Utils::jsonWriteCompact(tables);
}

const Json::Value* g_storedTables = nullptr;
// The received bytes of the current input.
std::string_view g_received;

// Lists one wired interface and the 3G modem, unless the stored table
// "NetInterfaces" lists others; the default interface and the wireless
// scan ("WLanScan", counted by "WLanScanCount") come from the stored
// tables too.
class FuzzNetApp : public VlFuzz::TFuzzComponent<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int getNetInterfaces(Json::Value& interfaces) override
    {
        if (Utils::jsonHasMember(*g_storedTables, "NetInterfaces"))
            interfaces = Utils::jsonMember(*g_storedTables, "NetInterfaces");
        else
            Utils::jsonParse(R"([{"Name": "eth0"}, {"Name": "3G"}])", interfaces);
        return 1;
    }
    bool getDefaultEthInfo(Json::Value& info) override
    {
        info = Utils::jsonMember(*g_storedTables, "DefaultEth");
        return true;
    }
    int scanWLanDevices(const char*, Json::Value& devices) override
    {
        devices = Utils::jsonMember(*g_storedTables, "WLanScan");
        return Utils::jsonToInt(Utils::jsonMember(*g_storedTables, "WLanScanCount"));
    }
    bool getInterfaceStatus(const char*, Json::Value& status) override
    {
        status["IPAddress"] = std::string(g_received.substr(0, 40));
        return true;
    }
};

// The configuration compacts of types 12 and 30, answering as the first
// received byte says, with the received bytes as the video matrix.
bool compactAnswers()
{
    return !g_received.empty() && (g_received[0] & 1) != 0;
}

class FuzzQueryCompact : public VlFuzz::TFuzzComponent<Zolva2ProtocolCompact::IQueryConfigCompact> {
public:
    bool queryExCapture(uint8_t* record) override
    {
        std::memset(record, 0x5A, 32);
        return compactAnswers();
    }
    bool queryVideoMatrix(std::vector<uint8_t>& bytes) override
    {
        bytes.assign(g_received.begin(), g_received.end());
        return compactAnswers();
    }
};

class FuzzModifCompact : public VlFuzz::TFuzzComponent<Zolva2ProtocolCompact::IModifConfigCompact> {
public:
    bool modifyExCapture(const uint8_t* record, int& flags) override
    {
        flags = record[31];
        return compactAnswers();
    }
    bool modifyVideoMatrix(const std::vector<uint8_t>& bytes, int& flags) override
    {
        flags = bytes.empty() ? 0 : bytes.back();
        return compactAnswers();
    }
};

// The components that the event rows ask for, present or not and sized
// by the input.
int g_alarmInputs = -1;  // -1: no alarm component
int g_motionRows = -1;   // -1: no video-detection component

// Extended devices the alarm component counts: a number, or a text or a
// count far past what a reply could carry.
Json::Value g_exDevices;

class FuzzAlarm : public VlFuzz::TFuzzComponent<Comm::IAlarm> {
public:
    bool getInSlots(int& count) override
    {
        count = g_alarmInputs;
        return true;
    }
    bool getExAlarmCaps(Json::Value& caps) override
    {
        caps = Json::Value(Json::objectValue);
        caps["AlarmOut"] = g_exDevices;
        caps["Remote"] = g_exDevices;
        return true;
    }
};

// The PTZ heads of the channels: the protocol list is the stored table
// "PtzProtocols" (anything a hand-edited file may hold); odd channels have
// no head.

class FuzzPtz : public VlFuzz::TFuzzComponent<Comm::IPtz> {
public:
    bool getProtocolList(Json::Value& list) override
    {
        list = Utils::jsonMember(*g_storedTables, "PtzProtocols");
        return true;
    }
};

class FuzzPtzFactory : public Comm::IPtz::IFactory {
public:
    FuzzPtzFactory() { registerFactory(Comm::IPtz::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel) override { return channel % 2 == 0 ? &m_object : nullptr; }

private:
    FuzzPtz m_object;
};

class FuzzAlarmFactory : public Comm::IAlarm::IFactory {
public:
    FuzzAlarmFactory() { registerFactory(Comm::IAlarm::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return g_alarmInputs < 0 ? nullptr : &m_object; }

private:
    FuzzAlarm m_object;
};

class FuzzVideoDetect : public VlFuzz::TFuzzComponent<Media::IDevVideoDetect> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = Json::Value(Json::objectValue);
        caps["MotionRows"] = g_motionRows * 5 - 100;
        return true;
    }
};

class FuzzVideoDetectFactory : public Media::IDevVideoDetect::IFactory {
public:
    FuzzVideoDetectFactory() { registerFactory(Media::IDevVideoDetect::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int) override { return g_motionRows < 0 ? nullptr : &m_object; }

private:
    FuzzVideoDetect m_object;
};

class FuzzLogicDevices : public VlFuzz::TFuzzComponent<DeviceManager::ILogicDeviceManager> {
public:
    bool getChannel(int channel, Json::Value& config) override
    {
        config = Utils::jsonMember(Utils::jsonMember(*g_storedTables, "ChannelConfig"), std::to_string(channel));
        return true;
    }
};

// A row of the configuration types as the command frame runs it: the
// query into a reply buffer, or the change with the received extension.
void fuzzRow(const CommandRow& row, bool query, uint8_t subType, std::string_view received)
{
    CmdsConfigUpdate operation(nullptr);
    uint8_t head[32] = {};
    head[16] = row.type;
    head[24] = subType;
    head[17] = head[18] = head[20] = head[25] = received.empty() ? 0 : static_cast<uint8_t>(received[0]);
    // 0..4 alarm inputs or none; rows from -100 up to beyond the grid's 32.
    g_alarmInputs = received.size() > 1 ? static_cast<uint8_t>(received[1]) % 6 - 1 : -1;
    g_motionRows = received.size() > 2 ? static_cast<uint8_t>(received[2]) % 40 - 1 : -1;
    // 0..63 extended devices, a text, or about a million.
    uint8_t devices = received.size() > 3 ? static_cast<uint8_t>(received[3]) : 0;
    g_exDevices = devices >= 0xC0 ? Json::Value(static_cast<Json::UInt>(devices) << 12)
                  : devices >= 0x80 ? Json::Value("2")
                                    : Json::Value(devices % 64);
    uint8_t reply[32] = {};
    CABuffer replies;
    std::vector<uint8_t> ext(received.begin(), received.end());
    ConfigRequest request{operation, head, ext.data(), static_cast<uint32_t>(ext.size()), reply, replies, {}};
    if (query)
        runQueryForm(row, request);
    else
        runChangeForm(row, request);
}

void fuzzHelpers(std::string_view received, int channel)
{
    std::string text(received);
    int32_t numbers[13];
    scanDecimals(text.c_str(), "%d&&%d,%d,%d,%d,%d,%d::%d,%d,%d,%d,%d,%d", numbers, 13);
    scanDecimals(text.c_str(), text.c_str(), numbers, 13);
    CaptureSize size{};
    getResolutionByCaptureSize(&size, channel);
    isCaptureSizeSupported(channel * 1000, channel * -7000, channel);
    char value[16];
    getTextValue(text.c_str(), "Port", value, sizeof value);
    getTextValue(text.c_str(), text.substr(0, 3).c_str(), value, channel & 15);
    parseDecimal(text.c_str());
    isValidIPv4Address(text.c_str());
    isValidIPv6Address(text.c_str());
    size_t half = text.size() / 2;
    isSameIPv6Prefix(text.substr(0, half).c_str(), text.substr(half).c_str(), channel * 3);
    GetRealValue(text, channel & 3);
    uint32_t number = 0;
    GetNumberValue(text, text.substr(0, 4).c_str(), number);
    std::string host;
    GetIpFromRtspUrl(host, text, static_cast<size_t>(channel & 0x7F));
}

Json::Value g_stored;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Infra::setPrintLevel(0);
    VlFuzz::startDeviceFolder(kChannels, 0);
    new VlFuzz::TFuzzFactory<Manager::IConfigManager, VlFuzz::FuzzConfigManager>();
    new VlFuzz::TFuzzFactory<NetApp::INetApp, FuzzNetApp>();
    new FuzzAlarmFactory();
    new FuzzVideoDetectFactory();
    new FuzzPtzFactory();
    new VlFuzz::TFuzzFactory<DeviceManager::ILogicDeviceManager, FuzzLogicDevices>();
    new VlFuzz::TFuzzFactory<Zolva2ProtocolCompact::IQueryConfigCompact, FuzzQueryCompact>();
    new VlFuzz::TFuzzFactory<Zolva2ProtocolCompact::IModifConfigCompact, FuzzModifCompact>();
    VlFuzz::FuzzConfigManager::tables = &g_stored;
    g_storedTables = &g_stored;
    CDVRIPMagicBox::instance()->setCountsForTest(2, kChannels - 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const ConfigTest::CEveryKindPerChannel perChannel;
    std::vector<const RecordSpec*> records = {&ConfigTest::kEveryKindRecord, &perChannel.spec};
    for (const RecordSpec* r : registeredRecords())
        records.push_back(r);
    std::vector<const TextSpec*> texts = {&ConfigTest::kEveryTextFields, &ConfigTest::kEveryTextLines};
    for (const TextSpec* t : registeredTexts())
        texts.push_back(t);

    std::span<const CommandRow> rows = configTypeRows();
    size_t choice = data[0] % (records.size() + texts.size() + 1);
    int channel = static_cast<int>(static_cast<int8_t>(data[1]));
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    Json::Value& stored = g_stored;
    std::string_view received = VlFuzz::splitTablesInput(rest, stored);
    g_received = received;

    if (data[0] & 0x80) {
        size_t r = (data[0] & 0x7F) % (2 * rows.size());
        fuzzRow(rows[r / 2], r % 2 == 0, data[1], received);
    } else if (choice < records.size()) {
        fuzzRecord(*records[choice], channel, received, stored);
    } else if (choice < records.size() + texts.size()) {
        fuzzText(*texts[choice - records.size()], received, stored);
    } else {
        fuzzHelpers(received, channel);
    }
    return 0;
}
