#include "dvrip/src/config/ServiceRecords.h"

#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kIscsiEntrySize = 352;

const TableSpec kIscsiEntryTables[] = {{"ISCSI"}};

// A query writes only the members of their own kind; a change counts
// values above 0 as on.
const FieldSpec kIscsiEntryFields[] = {
    Field::boolean(0, 4, "ISCSI.Enable", fieldBoolPositive | fieldGetIfTyped),
    Field::text(4, 32, "ISCSI.Name", fieldGetIfTyped),
    Field::ipv4(36, "ISCSI.Address", fieldGetIfTyped),
    Field::i32(40, "ISCSI.Port", fieldGetIfTyped),
    Field::text(44, 32, "ISCSI.UserName", fieldGetIfTyped),
    Field::text(76, 32, "ISCSI.Password", fieldSecret | fieldGetIfTyped),
    Field::boolean(108, 4, "ISCSI.Anonymity", fieldBoolPositive | fieldGetIfTyped),
    Field::text(112, 240, "ISCSI.Directory", fieldGetIfTyped),
};

// The first "NAS" entry whose protocol is "ISCSI"; -1 when there is none.
int iscsiIndex(const Json::Value& nas)
{
    if (!nas.isArray())
        return -1;
    for (Json::ArrayIndex i = 0; i < nas.size(); ++i) {
        const Json::Value& protocol = Utils::jsonMember(nas[i], "Protocol");
        if (protocol.isString() && protocol.asString() == "ISCSI")
            return static_cast<int>(i);
    }
    return -1;
}

// That entry, converted as the table "ISCSI".
bool iscsiEntry(FieldContext& c)
{
    const Json::Value& nas = Utils::jsonPath(c.tables, c.path);
    int k = iscsiIndex(nas);
    if (k < 0) {
        DVRIP_ERROR("%s::%s:%d Failed to find iscsi config!\n", __FILE__,
                    c.toRecord ? "Zolva::DVRIP::CDVRIPConfigManager::getISCSI"
                               : "Zolva::DVRIP::CDVRIPConfigManager::setISCSI",
                    __LINE__);
        return false;
    }
    std::string path = c.path + "[" + std::to_string(k) + "]";
    FieldContext entry{c.field, c.toRecord, c.out, c.in, c.record, c.tables, c.writable, path, c.channel, c.index};
    return convertEmbedded(entry, kIscsiEntryRecord);
}

const TableSpec kNasTables[] = {{"NAS"}};

// Bytes 352..607 are reserved.
const FieldSpec kIscsiFields[] = {
    Field::hook(0, kIscsiEntrySize, "NAS", &iscsiEntry),
};

// A change gives the interval to every entry that holds an integer one.
bool snapInterval(FieldContext& c)
{
    int32_t interval = static_cast<int32_t>(readLE32(c.in));
    const Json::Value& limits = Utils::jsonPath(c.tables, c.path);
    Json::ArrayIndex count = limits.isArray() ? limits.size() : 0;
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        std::string path = c.path + "[" + std::to_string(i) + "].Interval";
        if (!Utils::jsonIsIntegral(Utils::jsonPath(c.tables, path)))
            continue;
        if (!writeTables(c, path, Json::Value(static_cast<Json::Int>(interval))))
            return false;
    }
    return true;
}

const TableSpec kSnapUploadTables[] = {{"RemoteStorageLimit"}};

const FieldSpec kSnapUploadFields[] = {
    Field::getOnly(Field::u32(0, "RemoteStorageLimit[0].Interval", fieldGetIfPresent)),
    Field::setOnly(Field::hook(0, 4, "RemoteStorageLimit", &snapInterval)),
};

const TableSpec kDspBitRateTables[] = {{"DSPBitRateLimit"}};

const FieldSpec kDspBitRateFields[] = {
    Field::u32(0, "DSPBitRateLimit.BitRateLimit"),
};

const TableSpec kRtspTables[] = {{"RTSP"}};

// No range or reserved-port check: any 16-bit port is taken.
const FieldSpec kRtspFields[] = {
    Field::u16(0, "RTSP.Port", fieldSignedJson | fieldGetIfTyped),
};

}  // namespace

const RecordSpec kIscsiEntryRecord{"ISCSIEntry", kIscsiEntrySize, kIscsiEntryTables, kIscsiEntryFields};
const RecordSpec kIscsiRecord{"ISCSI", 608, kNasTables, kIscsiFields};
const RecordSpec kSnapUploadRecord{"SnapUpload", 256, kSnapUploadTables, kSnapUploadFields};
const RecordSpec kDspBitRateRecord{"DSPBitRateLimit", 32, kDspBitRateTables, kDspBitRateFields};
const RecordSpec kRtspPortRecord{"RtspPort", 64, kRtspTables, kRtspFields};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
