#include "dvrip/src/config/CoverRecords.h"

#include <algorithm>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr size_t kHeadSize = 32;
constexpr size_t kCoverSize = 52;
constexpr int kMaxCovers = 255;  // the head's count byte
constexpr int kWrongSize = 4;

const TableSpec kCoverTables[] = {{"Cover"}};

// Byte 20 is written 0 by the caller's zeroing; a blend byte other than 1
// is off.
const FieldSpec kCoverFields[] = {
    Field::repeat(Field::i32(0, "Cover.Rect[{i}]"), 4, 4),
    Field::colour(16, "Cover.FrontColor"),
    Field::boolean(21, 1, "Cover.EncodeBlend", fieldBoolIsOne),
    Field::boolean(22, 1, "Cover.PreviewBlend", fieldBoolIsOne),
};

}  // namespace

const RecordSpec kCoverRecord{"VideoCover", kCoverSize, kCoverTables, kCoverFields};

int getVideoCoverConfig(uint8_t* head, uint8_t* covers, size_t coversLength, int channel, const Json::Value& table,
                        int count)
{
    if (head == nullptr)
        return -1;
    const Json::Value& list = Utils::jsonMember(Utils::jsonIndex(table, channel), "Covers");
    int n = std::min({count, kMaxCovers, list.isArray() ? static_cast<int>(list.size()) : 0});
    n = std::max(n, 0);
    if (static_cast<uint64_t>(n) * kCoverSize > coversLength || (n > 0 && covers == nullptr))
        return -1;
    head[0] = static_cast<uint8_t>(channel);
    // Covers that are off are listed too, so that a change that sends the
    // records back keeps them.
    for (int i = 0; i < n; ++i) {
        Json::Value one(Json::objectValue);
        one["Cover"] = list[i];
        uint8_t* record = covers + static_cast<size_t>(i) * kCoverSize;
        std::fill(record, record + kCoverSize, 0);
        recordFromTables(kCoverRecord, one, record, kCoverSize, 0, 1);
    }
    head[1] = static_cast<uint8_t>(n);
    return 0;
}

int setVideoCoverConfig(const uint8_t* head, const uint8_t* covers, size_t coversLength, int channel)
{
    if (head == nullptr || covers == nullptr || coversLength < head[1] * kCoverSize)
        return -1;
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setVideoCoverConfig");
    Json::Value table;
    if (!access || !access.read("VideoWidget", table))
        return 1;
    if (!table.isArray() || channel < 0 || static_cast<Json::ArrayIndex>(channel) >= table.size()) {
        DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
        return 1;
    }
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < head[1]; ++i) {
        Json::Value one(Json::objectValue);
        if (recordToTables(kCoverRecord, covers + static_cast<size_t>(i) * kCoverSize, kCoverSize, one, 0, 1) != 0)
            return 1;
        list.append(one["Cover"]);
    }
    Json::Value* target = Utils::jsonMemberToWrite(table[static_cast<Json::ArrayIndex>(channel)], "Covers");
    if (target == nullptr)
        return 1;
    *target = list;
    access.write("VideoWidget", table);
    return access.result();
}

int queryCoverConfig(ConfigRequest& request)
{
    int ch = request.head[17];
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryCoverCfg");
    Json::Value table;
    if (access && access.read("VideoWidget", table) && table.isArray() && ch >= 1 &&
        static_cast<Json::ArrayIndex>(ch) <= table.size()) {
        const Json::Value& list = Utils::jsonMember(table[ch - 1], "Covers");
        if (list.isArray()) {
            int n = std::min(static_cast<int>(list.size()), kMaxCovers);
            std::vector<uint8_t> reply(kHeadSize + static_cast<size_t>(n) * kCoverSize, 0);
            getVideoCoverConfig(reply.data(), reply.data() + kHeadSize, reply.size() - kHeadSize, ch - 1, table, n);
            request.appendRecord(reply.data(), static_cast<uint32_t>(kHeadSize + reply[1] * kCoverSize));
            return 0;
        }
    }
    DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
    request.appendHeader(0);
    return -1;
}

int changeCoverConfig(ConfigRequest& request)
{
    if (request.extLength < kHeadSize || request.extLength != kHeadSize + request.ext[1] * kCoverSize)
        return kWrongSize;
    int ch = request.ext[0];
    if (ch < 1 || ch > CDVRIPMagicBox::instance()->getChannelCount())
        return kValidateFailed;
    return setVideoCoverConfig(request.ext, request.ext + kHeadSize, request.extLength - kHeadSize, ch - 1);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
