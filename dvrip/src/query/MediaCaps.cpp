// The media capabilities of 0xA4: the encoder's video attributes (4), the
// audio encode formats (10) and the video input's frame rate at every
// standard picture size (32).
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IDevAudioEnc.h"
#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

// Bit n for the n-th name; the first name outside the table ends the scan.
const char* const kVideoCompressions[] = {"MPEG4", "MPEG2", "MJPG", "H.263", "H.264"};

constexpr uint32_t kAttrSize = 36;
constexpr uint32_t kAudioSummarySize = 32;
constexpr uint32_t kAudioRecordSize = 72;
constexpr int kCollectSizes = 137;
constexpr uint32_t kCollectRecordSize = 32;

}  // namespace

int onQueryVideoAttrInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<Media::IDevVideoEnc> encoder = encoderOf(0, 0);
    if (!encoder) {
        DVRIP_ERROR("%s::%s:%d Failed to get dev video enc component!\n", __FILE__,
                    "CmdsDVRInfo::onQueryVideoAttrInfo", __LINE__);
        return -1;
    }
    uint8_t r[kAttrSize] = {};
    writeLE32(r, 0x0FFF);
    Json::Value types;
    encoder->getCompressionTypes(types);
    uint32_t mask = 0;
    for (Json::ArrayIndex i = 0; types.isArray() && i < types.size(); ++i) {
        std::string name = Utils::jsonToText(types[i]);
        size_t bit = 0;
        while (bit < std::size(kVideoCompressions) && name != kVideoCompressions[bit])
            ++bit;
        if (bit == std::size(kVideoCompressions))
            break;
        mask |= 1u << bit;
    }
    writeLE32(r + 4, mask);
    writeLE32(r + 8, 255);
    writeLE32(r + 12, 63);
    unsigned int capacity = 0;
    if (!encoder->getChipsLadenBitrate(capacity))
        capacity = 0;
    // Kept whole in 64 bits; a capacity beyond the byte reads as its largest
    // value instead of wrapping.
    uint64_t scaled = (static_cast<uint64_t>(capacity) * 1024 >> 4) / 101376;
    r[16] = static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
    r[18] = 1;
    r[32] = 3;
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQueryAudioCaps(CmdsDVRInfo& op)
{
    Component::TComPtr<Media::IDevAudioEnc> audio =
        Component::getComponentInstance<Media::IDevAudioEnc>(0, 0, Component::localClassId, Component::emptyServerInfo);
    if (!audio) {
        DVRIP_TRACE("CmdsDVRInfo::OnQuerySysInfo[sub comm 0x0a] Error! Can not create audio device !] \n ");
        return -1;
    }
    Json::Value caps;
    if (!audio->getFormatCaps(caps)) {
        DVRIP_TRACE("%s:%d,getFormatCaps is failed!\n", __FILE__, __LINE__);
        return -1;
    }
    std::vector<uint8_t> data(kAudioSummarySize, 0);
    uint32_t count = 0;
    for (Json::ArrayIndex i = 0; caps.isArray() && i < caps.size() && count < 255; ++i) {
        const Json::Value& format = caps[i];
        std::string name = Utils::jsonToText(Utils::jsonMember(format, "Compression"));
        const NameValue* known = findNameValueByName(Config::kAudioCompressionNames, name.c_str());
        if (known == nullptr)
            continue;
        size_t at = data.size();
        data.resize(at + kAudioRecordSize, 0);
        writeLE16(&data[at], static_cast<uint16_t>(known->value));
        writeLE16(&data[at + 2], static_cast<uint16_t>(Utils::jsonToWidth(Utils::jsonMember(format, "Depth"), 16)));
        writeLE32(&data[at + 4], static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonMember(format, "Frequency"), 32)));
        ++count;
    }
    data[0] = static_cast<uint8_t>(count);
    DVRIP_TRACE("############### audioCaps.iAudioTypeNum = %d extern size = %d\n", static_cast<int>(count),
                static_cast<int>(data.size() - kAudioSummarySize));
    return op.appendReply(data.data(), static_cast<uint32_t>(data.size())) ? 0 : -1;
}

int onQueryCamCollectCaps(CmdsDVRInfo& op)
{
    Component::TComPtr<Media::IDevVideoIn> input = videoInputOf(0);
    if (!input) {
        DVRIP_ERROR("%s::%s:%d Failed to get dev video in component!\n", __FILE__,
                    "CmdsDVRInfo::onQueryCamCollectCaps", __LINE__);
        return -1;
    }
    std::vector<uint8_t> data(kCollectSizes * kCollectRecordSize, 0);
    for (int i = 0; i < kCollectSizes; ++i) {
        int width = 704;
        int height = 576;
        getCaptureSize(i, 0, width, height);
        float fps = 0;
        if (!input->getMaxFrameRate(width, height, fps) || !(fps > 0))
            fps = 0;
        uint8_t* record = &data[static_cast<size_t>(i) * kCollectRecordSize];
        record[0] = static_cast<uint8_t>(i);
        record[1] = static_cast<uint8_t>(fps >= 30 ? 30 : static_cast<int>(fps));
    }
    return op.appendReply(data.data(), static_cast<uint32_t>(data.size())) ? 0 : -1;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
