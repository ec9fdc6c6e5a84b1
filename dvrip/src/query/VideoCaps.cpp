// The video capabilities of 0xA4: motion detection (14), video cover (15),
// camera attributes (16), display split modes (19) and snapshot formats
// (31).
#include <cctype>
#include <cmath>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoDetect.h"
#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/IEncode.h"
#include "app/local/ISplit.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

using Component::emptyServerInfo;
using Component::localClassId;

constexpr uint32_t kMotionSize = 16;
constexpr uint32_t kCoverSize = 64;
constexpr uint32_t kCameraSize = 136;
constexpr int kSnapRates = 7;

enum class Kind { flag, low };

struct CameraField {
    uint8_t offset;
    const char* member;
    Kind kind;
};

const CameraField kCameraFields[] = {
    {0, "SetColor", Kind::flag},
    {1, "SetColor", Kind::flag},
    {2, "SetColor", Kind::flag},
    {3, "Gain", Kind::flag},
    {4, "SetColor", Kind::flag},
    {5, "Backlight", Kind::low},
    {6, "Exposure", Kind::low},
    {7, "DayNightColor", Kind::flag},
    {9, "Mirror", Kind::flag},
    {10, "Flip", Kind::flag},
    {11, "WhiteBalance", Kind::low},
    {13, "Rotate90", Kind::flag},
    {14, "LimitedAutoExposure", Kind::flag},
    {15, "CustomManualExposure", Kind::flag},
    {16, "FlashAdjust", Kind::flag},
    {17, "NightOptions", Kind::flag},
    {18, "ReferenceLevel", Kind::flag},
    {19, "ExternalSyncInput", Kind::flag},
};

const NamedCode kSignalFormats[] = {
    {"Inside", 0}, {"BT656", 1}, {"720p", 2}, {"1080p", 4}, {"1080i", 3}, {"1080sF", 5}, {"1_3M", 6},
};


// The number after "Split" (0 when none follows); large numbers stop
// growing instead of overflowing.
int splitNumber(const std::string& mode)
{
    int n = 0;
    for (size_t i = 5; i < mode.size() && std::isdigit(static_cast<unsigned char>(mode[i])); ++i) {
        if (n < 100000000)
            n = n * 10 + (mode[i] - '0');
    }
    return n;
}

}  // namespace

std::string snapRates(float maxFps)
{
    // A rate no encoder can have counts as none.
    if (!std::isfinite(maxFps) || std::fabs(maxFps) >= 1e6f)
        maxFps = 0;
    int n = static_cast<int>(maxFps);
    std::string text;
    for (int written = 0; written < kSnapRates; --n) {
        if (n == 0 || (n == -1 && maxFps >= 1))
            continue;
        text += ":";
        text += formatDecimal(n);
        ++written;
    }
    return text;
}

int onQueryMotionDetectCaps(CmdsDVRInfo& op)
{
    uint8_t r[kMotionSize] = {};
    Component::TComPtr<Media::IDevVideoDetect> detect =
        Component::getComponentInstance<Media::IDevVideoDetect>(0, localClassId, emptyServerInfo);
    if (detect) {
        Json::Value caps;
        detect->getCaps(caps);
        writeLE32(r, Utils::jsonToBool(Utils::jsonMember(caps, "SupportMotion")) ? 1 : 0);
        writeLE32(r + 4, static_cast<uint32_t>(Utils::jsonToInt(Utils::jsonMember(caps, "MotionColumns"))));
        writeLE32(r + 8, static_cast<uint32_t>(Utils::jsonToInt(Utils::jsonMember(caps, "MotionRows"))));
        r[12] = Utils::jsonToBool(Utils::jsonMember(caps, "MotionResult")) ? 1 : 0;
    }
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQueryVideoCoverCaps(CmdsDVRInfo& op)
{
    uint8_t r[kCoverSize] = {};
    int count = 0;
    Component::TComPtr<Media::IDevVideoEnc> encoder = encoderOf(0, 0);
    if (encoder && !encoder->getCoverCount(count))
        count = 0;
    r[0] = 1;
    r[1] = static_cast<uint8_t>(count);
    uint8_t* head = op.replyHead();
    head[8] = 15;
    head[12] = op.request()[12];
    head[16] = 0;
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQueryCamAttrInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<Media::IDevVideoIn> input = videoInputOf(0);
    if (!input) {
        DVRIP_ERROR("%s::%s:%d Failed to get dev video in component!\n", __FILE__, "CmdsDVRInfo::onQueryCamAttrInfo",
                    __LINE__);
        return -1;
    }
    Json::Value caps(Json::objectValue);
    input->getCaps(caps);
    uint8_t r[kCameraSize] = {};
    for (const CameraField& f : kCameraFields) {
        const Json::Value& v = Utils::jsonMember(caps, f.member);
        r[f.offset] = f.kind == Kind::flag ? (Utils::jsonToBool(v) ? 1 : 0)
                                           : static_cast<uint8_t>(Utils::jsonToWidth(v, 8));
    }
    const Json::Value& formats = Utils::jsonMember(caps, "SignalFormats");
    for (Json::ArrayIndex i = 0; formats.isArray() && i < formats.size(); ++i) {
        int code = codeOfName(kSignalFormats, Utils::jsonToText(formats[i]));
        if (code >= 0)
            r[12] = static_cast<uint8_t>(r[12] | (1u << code));
    }
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQuerySplitModeCaps(CmdsDVRInfo& op)
{
    Component::TComPtr<Display::ISplit> split =
        Component::getComponentInstance<Display::ISplit>(0, localClassId, emptyServerInfo);
    if (!split) {
        DVRIP_ERROR("%s::%s:%d Failed to get split component!\n", __FILE__, "CmdsDVRInfo::onQuerySplitModeCaps",
                    __LINE__);
        return -1;
    }
    Json::Value caps(Json::objectValue);
    if (!split->getCaps(caps) || !Utils::jsonHasMember(caps, "Modes") ||
        !Utils::jsonIsArrayOrNull(Utils::jsonMember(caps, "Modes"))) {
        DVRIP_ERROR("%s::%s:%d Failed to get split caps!\n", __FILE__, "CmdsDVRInfo::onQuerySplitModeCaps", __LINE__);
        return -1;
    }
    const Json::Value& modes = Utils::jsonMember(caps, "Modes");
    std::string text = "SupportSliptMode:";
    bool any = false;
    for (Json::ArrayIndex i = 0; modes.isArray() && i < modes.size(); ++i) {
        if (!modes[i].isString())
            continue;
        std::string mode = modes[i].asString();
        if (mode.compare(0, 5, "Split") != 0)
            continue;
        text += formatDecimal(splitNumber(mode));
        text += "|";
        any = true;
    }
    if (any)
        text.pop_back();
    text += "\r\n";
    return op.appendReply(text.data(), static_cast<uint32_t>(text.size())) ? 0 : -1;
}

int onQuerySnapCaps(CmdsDVRInfo& op)
{
    Component::TComPtr<Media::IEncode> encode = Component::getLocalInstance<Media::IEncode>();
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!encode || !config) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -1;
    }
    Json::Value table;
    config->getConfig("Encode", table);
    Json::Value caps;
    if (!encode->getConfigCaps(table, caps)) {
        DVRIP_ERROR("File:%s, Line:%d, Encode getConfigCaps Failed!\n", __FILE__, __LINE__);
        return -1;
    }
    const Json::Value& format = Utils::jsonIndex(Utils::jsonMember(Utils::jsonIndex(caps, 0), "SnapFormat"), 0);
    const Json::Value& sizes = Utils::jsonPath(format, "Video.ResolutionTypes");
    std::string sizeText;
    for (Json::ArrayIndex i = 0; sizes.isArray() && i < sizes.size(); ++i) {
        // Matched exactly, first match first (the second "QVGA" is never reached).
        const NameValue* size = findNameValueByName(Config::kResolutionNames, Utils::jsonToText(sizes[i]).c_str());
        if (size != nullptr) {
            sizeText += ":";
            sizeText += formatDecimal(size->value);
        }
    }
    float fps = 0;
    Component::TComPtr<Media::IDevVideoEnc> encoder = encoderOf(0, 0);
    if (!encoder || !encoder->getMaxSnapFps(fps))
        fps = 0;
    std::string rates = snapRates(fps);
    std::string text = "SNAP&1";
    int channels = CDVRIPMagicBox::instance()->getChannelCount();
    for (int i = 0; i < channels; ++i) {
        text += "&";
        text += formatDecimal(i);
        text += "::SIZE" + sizeText + "::FREQUENCE" + rates + "::MODE:0:1::FORMAT:1::QUALITY:100:80:60:50:30:10";
    }
    uint8_t* head = op.replyHead();
    head[8] = 31;
    head[20] = 1;
    return op.appendReply(text.data(), static_cast<uint32_t>(text.size())) ? 0 : -1;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
