#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/config/PtzRecords.h"

#include <json/value.h>

#include "app/local/IPtz.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/config/ElementBackup.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

const char kDefaultPtzProtocol[] = "ZV-SD1";

namespace {

constexpr uint32_t kRecordSize = 32;
constexpr uint16_t kWireChannels = 16;

Component::TComPtr<Comm::IPtz> headOf(int channel)
{
    return Component::getComponentInstance<Comm::IPtz>(channel, Component::ComSelChannelInfo());
}

bool hasHead(int channel, const char* operation)
{
    if (headOf(channel))
        return true;
    DVRIP_ERROR("%s::%s:%d Failed to get ptz component!\n", __FILE__, operation, __LINE__);
    return false;
}

// The protocol: its index in the head's list <-> its name. A name the list
// lacks leaves the index; an index past the list is the default protocol.
// Without a head the list is empty (the converters refuse such a channel
// before they get here).
bool protocolIndex(FieldContext& c)
{
    Json::Value list;
    if (Component::TComPtr<Comm::IPtz> head = headOf(c.channel))
        head->getProtocolList(list);
    Json::ArrayIndex size = list.isArray() ? list.size() : 0;
    if (c.toRecord) {
        const Json::Value& name = Utils::jsonPath(c.tables, c.path);
        if (!name.isString())
            return true;
        for (Json::ArrayIndex i = 0; i < size && i <= 0xFFFF; ++i) {
            if (list[i].isString() && list[i].asString() == name.asString()) {
                writeLE16(c.out, static_cast<uint16_t>(i));
                return true;
            }
        }
        return true;
    }
    uint32_t index = readLE16(c.in);
    Json::Value name(index < size ? Utils::jsonToText(list[index]) : std::string(kDefaultPtzProtocol));
    return writeTables(c, c.path, name);
}

const TableSpec kPtzTables[] = {{"Ptz"}};

// In the order the conversion of one channel runs: an unknown parity ends
// it before the stop bits and the type.
const FieldSpec kPtzFields[] = {
    Field::u8(23, "Ptz[{ch}].NumberInMatrixs"),
    Field::u16(16, "Ptz[{ch}].Address"),
    Field::hook(18, 2, "Ptz[{ch}].ProtocolName", &protocolIndex),
    Field::u32(8, "Ptz[{ch}].Attribute[0]"),
    Field::u8(12, "Ptz[{ch}].Attribute[1]", fieldSignedJson),
    Field::enumeration(13, 1, "Ptz[{ch}].Attribute[2]", kParityNames),
    Field::enumeration(14, 1, "Ptz[{ch}].Attribute[3]", kStopBitNames, fieldEnumLeave),
    // Read only from an integer or a boolean; a text leaves the byte.
    Field::u8(24, "Ptz[{ch}].PTZType", fieldSignedJson | fieldGetIfTyped),
};

}  // namespace

const RecordSpec kPtzRecord{"PTZConfig", kRecordSize, kPtzTables, kPtzFields, kRecordSize, kWireChannels};

int getPTZConfig(uint8_t* record, int channel, const Json::Value& tables)
{
    int n = channelCount();
    if (record == nullptr || channel < 0 || channel >= n)
        return 1;
    if (!hasHead(channel, "Zolva::DVRIP::CDVRIPConfigManager::getPTZConfig"))
        return 1;
    return recordFromTables(kPtzRecord, tables, record, kRecordSize, channel, n);
}

int setPTZConfig(const uint8_t* records, uint32_t length, int channel)
{
    int n = channelCount();
    int first = 0;
    int count = 0;
    if (records == nullptr || !channelWalk(kPtzRecord, channel, n, length, first, count))
        return 1;
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setPTZConfig");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("Ptz", tables["Ptz"]))
        return 1;
    bool refused = false;
    for (int k = 0; k < count; ++k) {
        int c = first + k;
        ElementBackup element(tables["Ptz"], c);
        const uint8_t* record = records + static_cast<size_t>(k) * kRecordSize;
        if (!hasHead(c, "Zolva::DVRIP::CDVRIPConfigManager::PTZConfigParseOut") ||
            recordToTables(kPtzRecord, record, kRecordSize, tables, c, n) != 0) {
            element.restore();
            refused = true;
        }
    }
    access.write("Ptz", tables["Ptz"]);
    return access.result() | (refused ? 1 : 0);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
