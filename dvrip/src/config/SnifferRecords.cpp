#include "dvrip/src/config/SnifferRecords.h"

#include <json/value.h>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kRecordSize = 1156;
constexpr uint32_t kContentSize = 160;
constexpr unsigned kChannelBits = 32;

// The member is spelled "DisplayPostion".
const NameValue kPositionNames[] = {
    {"LeftTop", 0},    {"LeftBottom", 1},  {"RightTop", 2},     {"RightBottom", 3}, {"LeftCenter", 4},
    {"RightCenter", 5}, {"TopCenter", 6}, {"BottomCenter", 7}, {"Center", 8},      {nullptr, 0},
};

// A frame's four content fields: only from an array of at least four.
bool contentFields(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& list = Utils::jsonPath(c.tables, c.path);
        if (!list.isArray() || list.size() < 4) {
            DVRIP_ERROR("%s::%s:%d cCfg is not array or cCfg size is too small!\n", __FILE__,
                        "Zolva::DVRIP::CDVRIPConfigManager::convertATMSnifferContentC2D", __LINE__);
            return true;
        }
    }
    return convertEmbedded(c, kSnifferContentRecord);
}

// The record channels: a query adds the integral numbers below 32; a change
// writes exactly the mask's channels.
bool recordChannels(FieldContext& c)
{
    if (!c.toRecord)
        return writeTables(c, c.path, channelListOf(readLE32(c.in), kChannelBits));
    const Json::Value& list = Utils::jsonPath(c.tables, c.path);
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        uint64_t n = Utils::jsonToWidth(list[i], 64);
        if (Utils::jsonIsIntegral(list[i]) && n < kChannelBits)
            c.out[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
    }
    return true;
}

const TableSpec kContentTables[] = {{"Content"}};
const FieldSpec kContentFields[] = {
    Field::repeat(Field::i32(0, "Content[{i}].Offset", fieldGetIfTyped), 4, 40),
    Field::repeat(Field::i32(4, "Content[{i}].Offset1", fieldGetIfTyped), 4, 40),
    Field::repeat(Field::i32(8, "Content[{i}].Length", fieldGetIfTyped), 4, 40),
    Field::repeat(Field::i32(12, "Content[{i}].Length1", fieldGetIfTyped), 4, 40),
    Field::repeat(Field::text(16, 24, "Content[{i}].Key", fieldGetIfTyped), 4, 40),
};

const TableSpec kSnifferTables[] = {{"ATMSniffer"}};
// Bytes 16..43 are reserved. A position the table lacks ends the entry's
// conversion before its record channels.
const FieldSpec kSnifferFields[] = {
    Field::ipv4(0, "ATMSniffer[{ch}].SourceIP", fieldGetIfTyped),
    Field::i32(4, "ATMSniffer[{ch}].SourcePort", fieldGetIfTyped),
    Field::ipv4(8, "ATMSniffer[{ch}].DestinationIP", fieldGetIfTyped),
    Field::i32(12, "ATMSniffer[{ch}].DestinationPort", fieldGetIfTyped),
    Field::repeat(Field::i32(44, "ATMSniffer[{ch}].ParseFrame[{i}].Frame.Offset", fieldGetIfTyped), 6, 24),
    Field::repeat(Field::i32(48, "ATMSniffer[{ch}].ParseFrame[{i}].Frame.Length", fieldGetIfTyped), 6, 24),
    Field::repeat(Field::text(52, 16, "ATMSniffer[{ch}].ParseFrame[{i}].Frame.Key", fieldGetIfTyped), 6, 24),
    Field::repeat(Field::hook(188, kContentSize, "ATMSniffer[{ch}].ParseFrame[{i}].Content", &contentFields), 6,
                  kContentSize),
    Field::enumeration(1148, 4, "ATMSniffer[{ch}].DisplayPostion", kPositionNames, fieldGetIfTyped),
    Field::hook(1152, 4, "ATMSniffer[{ch}].RecordChannels", &recordChannels),
};

bool coversRecords(const void* records, uint32_t length, int count)
{
    return records != nullptr && static_cast<uint64_t>(count < 0 ? 0 : count) * kRecordSize <= length;
}

}  // namespace

const RecordSpec kSnifferContentRecord{"SnifferContent", kContentSize, kContentTables, kContentFields};
const RecordSpec kSnifferRecord{"SnifferConfig", kRecordSize, kSnifferTables, kSnifferFields, kRecordSize};

int getSnifferConfig(uint8_t* records, uint32_t length, int count)
{
    const char* operation = "Zolva::DVRIP::CDVRIPConfigManager::getSnifferConfig";
    if (!coversRecords(records, length, count)) {
        DVRIP_ERROR("%s::%s:%d cfg is null!\n", __FILE__, operation, __LINE__);
        return 1;
    }
    CConfigAccess access(operation);
    if (!access)
        return 1;
    Json::Value tables(Json::objectValue);
    Json::Value& links = tables["ATMSniffer"];
    if (!access.read("ATMSniffer", links) || !links.isArray() || links.size() < static_cast<Json::ArrayIndex>(count)) {
        DVRIP_WARN("%s::%s:%d Failed to get ATMSniffer config or sniffer cfg is not array or snffiercfg is too small\n",
                   __FILE__, operation, __LINE__);
        return 1;
    }
    // Each entry on its own: one that stops leaves the others converted.
    for (int i = 0; i < count; ++i)
        recordFromTables(kSnifferRecord, tables, records + static_cast<size_t>(i) * kRecordSize, kRecordSize, i, count);
    return 0;
}

int setSnifferConfig(const uint8_t* records, uint32_t length, int count)
{
    const char* operation = "Zolva::DVRIP::CDVRIPConfigManager::setSnifferConfig";
    if (!coversRecords(records, length, count)) {
        DVRIP_ERROR("%s::%s:%d cfg is null!\n", __FILE__, operation, __LINE__);
        return 1;
    }
    CConfigAccess access(operation);
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("ATMSniffer", tables["ATMSniffer"])) {
        DVRIP_WARN("%s::%s:%d Failed to get ATMSniffer config\n", __FILE__, operation, __LINE__);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        recordToTables(kSnifferRecord, records + static_cast<size_t>(i) * kRecordSize, kRecordSize, tables, i, count);
    access.write("ATMSniffer", tables["ATMSniffer"]);
    return access.result();
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
