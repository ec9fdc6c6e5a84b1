// The encode options (0x83): the compression types and picture sizes of a
// channel's main stream, or which extra streams exist with their sizes.
#include <string>

#include <json/value.h>

#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

const NamedCode kCompressions[] = {{"MPEG4", 0}, {"MPEG2", 2}, {"MJPG", 5}, {"H.263", 4}, {"H.264", 7}};

// Matched exactly, first match first.
const NamedCode kSizes[] = {
    {"D1", 0},        {"HD1", 1},   {"BCIF", 2},   {"CIF", 3},    {"QCIF", 4},   {"VGA", 5},     {"QVGA", 6},
    {"SVCD", 7},      {"QQVGA", 8}, {"SVGA", 9},   {"XVGA", 10},  {"WXGA", 11},  {"SXGA", 12},   {"WSXGA", 13},
    {"UXGA", 14},     {"WUXGA", 15}, {"ND1", 16},  {"720", 17},   {"1080", 18},  {"720P", 17},   {"1080P", 18},
    {"1_3M", 19},     {"2_5M", 20}, {"5M", 21},    {"3M", 22},    {"5_0M", 23},  {"1_2M", 24},   {"1_5M", 25},
    {"8M", 26},       {"2560x1920", 27}, {"960H", 28}, {"DV720P", 29}, {"4M", 30}, {"4_0M", 31}, {"2592x2048", 32},
    {"WVGA", 36},
};

// Sizes a device reports when its video input names no size of its own:
// D1, HD1, BCIF, CIF, QCIF, QVGA and QQVGA.
constexpr uint32_t kDefaultSizes = 0x15F;
constexpr int kExtraStreams = 5;
constexpr int kExtraMasks = 64;

// Codes of 32 and above have no bit.
uint32_t bitOf(int code)
{
    return code >= 0 && code < 32 ? 1u << code : 0;
}

uint32_t compressionMask(Media::IDevVideoEnc* encoder)
{
    Json::Value types;
    if (encoder != nullptr)
        encoder->getCompressionTypes(types);
    uint32_t mask = 0;
    for (Json::ArrayIndex i = 0; types.isArray() && i < types.size(); ++i)
        mask |= bitOf(codeOfName(kCompressions, Utils::jsonToText(types[i])));
    return mask;
}

// The main stream's data; false (no reply) without an encoder or a video
// input.
bool mainStream(int channel, const Json::Value& limits, uint8_t* data)
{
    Component::TComPtr<Media::IDevVideoEnc> encoder = encoderOf(channel, 0);
    if (!encoder) {
        DVRIP_ERROR("File:%s, Line:%d,  getVideoEncodeDevice null!\n", __FILE__, __LINE__);
        return false;
    }
    Component::TComPtr<Media::IDevVideoIn> input = videoInputOf(channel);
    if (!input) {
        DVRIP_ERROR("File:%s, Line:%d, getVideoInputDevice is null!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value caps(Json::objectValue);
    input->getCaps(caps);
    int width = Utils::jsonToInt(Utils::jsonMember(caps, "MaxWidth"));
    int height = Utils::jsonToInt(Utils::jsonMember(caps, "MaxHeight"));
    int size = getCaptureSizeByResolution(width, height);
    Media::IDevVideoIn::Size max{};
    if (!input->getMaxSize(max))
        max = Media::IDevVideoIn::Size{};

    uint32_t mask = 0;
    const Json::Value& names = Utils::jsonIndex(limits, 0);
    if (!names.isNull()) {
        for (Json::ArrayIndex i = 0; names.isArray() && i < names.size(); ++i) {
            std::string name = Utils::jsonToText(names[i]);
            int code = codeOfName(kSizes, name);
            if (code >= 0 && isCaptureSizeSupported(max.width, max.height, code)) {
                mask |= bitOf(code);
                mask &= ~bitOf(4);
                DVRIP_TRACE("CmdsDVRInfo::mainformat  =%s, iindex=%d\n", name.c_str(), code);
            } else {
                DVRIP_ERROR("CmdsDVRInfo::OnQueryOptions[ error:iindex = %d, MaxWidth = %d,MaxHeight = %d]\n", code,
                            max.width, max.height);
            }
        }
        DVRIP_TRACE("CmdsDVRInfo::OnQueryOptions(main Imagesizemask = %#x)\n", mask);
    } else if (size > 0) {
        for (int c = 0; c < 32; ++c) {
            if (isCaptureSizeSupported(width, height, c))
                mask |= bitOf(c);
        }
        mask &= ~(bitOf(8) | bitOf(16));
    } else if (size == 0) {
        mask = kDefaultSizes;
    }
    writeLE32(data, compressionMask(encoder.get()));
    writeLE32(data + 4, mask);
    return true;
}

void extraStreams(int channel, const Json::Value& limits, uint8_t* data, uint8_t* head)
{
    uint32_t streams = 0;
    for (int i = 0; i < kExtraStreams; ++i) {
        if (encoderOf(channel, i))
            streams |= 1u << i;
    }
    uint32_t sizes = kDefaultSizes;
    const Json::Value& names = Utils::jsonIndex(limits, 1);
    if (!names.isNull()) {
        sizes = 0;
        for (Json::ArrayIndex i = 0; names.isArray() && i < names.size(); ++i) {
            int code = codeOfName(kSizes, Utils::jsonToText(names[i]));
            if (code < 0)
                DVRIP_TRACE("-W-%d::%s(%d)\n", static_cast<int>(Infra::CTime::getCurrentMilliSecond() / 1000),
                            __FILE__, __LINE__);
            sizes |= bitOf(code);
        }
        DVRIP_TRACE("CmdsDVRInfo::OnQueryOptions(extraImageSizemask = %#x)\n", sizes);
    }
    writeLE32(data, streams);
    for (int i = 0; i < kExtraMasks; ++i)
        writeLE32(data + 4 + 4 * i, sizes);
    Component::TComPtr<Media::IDevVideoEnc> encoder = encoderOf(channel, 0);
    writeLE32(head + 16, compressionMask(encoder.get()));
}

}  // namespace

int OnQueryOptions(CmdsDVRInfo& op)
{
    sharedReplyBuffer().reset(1);
    op.resetReplyHead(0x83);
    uint8_t* head = op.replyHead();
    const uint8_t* request = op.request();
    int channel = request[8];
    head[10] = request[8];
    head[9] = request[9];
    Json::Value limits = getProductDefinition("EncodingResolutionLimit");
    bool appended;
    if (request[9] == 0 && channel < CDVRIPMagicBox::instance()->getChannelCount()) {
        uint8_t data[8] = {};
        if (!mainStream(channel, limits, data))
            return -1;
        head[8] = 0;
        appended = op.appendReply(data, sizeof data);
    } else if (request[9] == 1) {
        head[8] = 0;
        head[15] = 1;
        if (Utils::jsonToInt(getProductDefinition("MaxExtraStream")) == 0) {
            appended = op.appendReply(nullptr, 0);
        } else {
            uint8_t data[4 + 4 * kExtraMasks] = {};
            extraStreams(channel, limits, data, head);
            appended = op.appendReply(data, sizeof data);
        }
    } else {
        head[8] = 1;
        appended = op.appendReply(nullptr, 0);
    }
    return appended ? op.sendShared() : -1;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
