#include "dvrip/src/compact/f5compact/f5configs/CfgDspEncodeCapProcessor.h"

#include <cstdint>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IEncode.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"
#include "dvrip/src/config/ConfigNames.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using F5Json::isAnyInt;
using F5Json::lookupName;
using Utils::jsonHasMember;
using Utils::jsonIndex;
using Utils::jsonMember;

const char kCfg2Table[] = "Zolva::DVRIP::CfgDspEncodeCapProcessor::Cfg2Table";
const char kDsp2Table[] = "Zolva::DVRIP::CfgDspEncodeCapProcessor::dsp2Table";
const char kMask[] = "Zolva::DVRIP::CfgDspEncodeCapProcessor::getLocalVideoStandardMsk";

// The fixed length of the per-resolution lists an F5 client reads.
constexpr int kResolutionSlots = 32;

// The stream-format lists are indexed by resolution number; a number of
// 32 or more (there is one: "WVGA", 36) shares a mask bit with a lower one.
uint32_t resolutionBit(int number)
{
    return 1u << (number % 32);
}

bool isContainer(const Json::Value& v)
{
    return v.isNull() || v.isArray() || v.isObject();
}

// element."MainFormat"[0]."Video".<key>, when each step is there as an
// array or object; else null.
const Json::Value* mainVideoList(const Json::Value& element, const char* key)
{
    if (!jsonHasMember(element, "MainFormat") || !isContainer(jsonMember(element, "MainFormat")))
        return nullptr;
    const Json::Value& format = jsonIndex(jsonMember(element, "MainFormat"), 0);
    if (!jsonHasMember(format, "Video") || !isContainer(jsonMember(format, "Video")))
        return nullptr;
    const Json::Value& video = jsonMember(format, "Video");
    if (!jsonHasMember(video, key) || !isContainer(jsonMember(video, key)))
        return nullptr;
    return &jsonMember(video, key);
}

Json::Value fill(int count, const Json::Value& value)
{
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < count; ++i)
        list.append(value);
    return list;
}

}  // namespace

void CfgDspEncodeCapProcessor::CallBack(int)
{
    DVRIP_TRACE("CfgDspEncodeCapProcessor test\n");
}

int CfgDspEncodeCapProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    if (!checkConversion(kCfg2Table, index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config = configManager(kCfg2Table, "config manager component");
    Json::Value encode;
    if (!config || !readStored(config, "Encode", encode, kCfg2Table, "encode config"))
        return 0;
    Json::Value caps;
    if (!getDspEncodeCaps(index, encode, caps, kCfg2Table))
        return 0;
    return type == f5DspEncodeCap && dsp2Table(table, caps) ? 1 : 0;
}

bool CfgDspEncodeCapProcessor::getDspEncodeCaps(int index, const Json::Value& encode, Json::Value& caps,
                                                const char* function)
{
    Component::TComPtr<Media::IEncode> encoder = Component::getLocalInstance<Media::IEncode>();
    if (!encoder) {
        logGetFailure(function, "encode component");
        return false;
    }
    bool ok;
    if (index >= 0) {
        if (!encode.isArray() || static_cast<int64_t>(encode.size()) <= index) {
            DVRIP_ERROR("%s::%s:%d Invalid param.\n", __FILE__, function, __LINE__);
            return false;
        }
        Json::Value configs(Json::arrayValue);
        configs.append(encode[static_cast<Json::ArrayIndex>(index)]);
        // No stream named: the capabilities of the channel as a whole.
        ok = encoder->getConfigCaps(index, -1, configs, caps);
    } else {
        ok = encoder->getConfigCaps(encode, caps);
    }
    if (!ok || caps.isNull()) {
        logGetFailure(function, "config caps");
        return false;
    }
    return true;
}

bool CfgDspEncodeCapProcessor::dsp2Table(Json::Value& table, const Json::Value& caps)
{
    if (!Utils::jsonIsArrayOrNull(caps)) {
        DVRIP_ERROR("%s::%s:%d dsp encode caps format is invalid!\n", __FILE__, kDsp2Table, __LINE__);
        return false;
    }
    int mask = 0;
    getLocalVideoStandardMsk(mask);
    Json::Value entries(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < caps.size(); ++i) {
        const Json::Value& element = caps[i];
        Json::Value entry(Json::objectValue);
        entry["Chn"] = Json::UInt(i);
        entry["VideoStandardMask"] = Json::UInt(static_cast<uint32_t>(mask));
        imageSize2Table(entry, element);
        encodeMode2Table(entry, element);
        streamCap2Table(entry, element);
        imageSizeAssi2Table(entry, element);
        if (Utils::jsonIsArrayOrNull(jsonMember(element, "MainFormat")))
            resolutionFps2Table(entry, jsonIndex(jsonMember(element, "MainFormat"), 0), true);
        if (Utils::jsonIsArrayOrNull(jsonMember(element, "ExtraFormat")))
            resolutionFps2Table(entry, jsonIndex(jsonMember(element, "ExtraFormat"), 0), false);
        entries.append(entry);
    }
    if (entries.size() == 1)
        table = entries[0];
    else
        table = entries;
    return true;
}

bool CfgDspEncodeCapProcessor::getLocalVideoStandardMsk(int& mask)
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box) {
        logGetFailure(kMask, "magicbox component");
        return false;
    }
    uint32_t bits = 0;
    Json::Value standards;
    if (box->getProductDefinition("VideoStandards", standards) && standards.isArray()) {
        for (const Json::Value& name : standards) {
            int n = lookupName(Config::kVideoStandardNames, name);
            if (n >= 0)
                bits |= 1u << n;
        }
    }
    mask = static_cast<int>(bits);
    return true;
}

bool CfgDspEncodeCapProcessor::imageSize2Table(Json::Value& entry, const Json::Value& element)
{
    const Json::Value* types = mainVideoList(element, "ResolutionTypes");
    if (types == nullptr)
        return false;
    uint32_t mask = 0;
    for (const Json::Value& name : *types) {
        int n = lookupName(Config::kResolutionNames, name);
        if (n < 0)
            continue;
        entry["ImageSize"].append(n);
        mask |= resolutionBit(n);
    }
    entry["ImageSizeMask"] = Json::UInt(mask);
    return true;
}

bool CfgDspEncodeCapProcessor::encodeMode2Table(Json::Value& entry, const Json::Value& element)
{
    const Json::Value* types = mainVideoList(element, "CompressionTypes");
    if (types == nullptr)
        return false;
    uint32_t mask = 0;
    for (const Json::Value& name : *types) {
        int n = lookupName(Config::kCompressionNames, name);
        if (n >= 0)
            mask |= 1u << (n % 32);
    }
    entry["EncodeModeMask"] = Json::UInt(mask);
    return true;
}

bool CfgDspEncodeCapProcessor::streamCap2Table(Json::Value& entry, const Json::Value& element)
{
    uint32_t flags = 0;
    if (jsonHasMember(element, "MainFormat"))
        flags |= 1u;
    const Json::Value& extra = jsonMember(element, "ExtraFormat");
    if (extra.isArray()) {
        for (Json::ArrayIndex i = 0; i < extra.size() && i < 3; ++i)
            flags |= 2u << i;
    }
    if (jsonHasMember(element, "SnapFormat"))
        flags |= 16u;
    entry["StreamCap"] = Json::UInt(flags);
    return true;
}

bool CfgDspEncodeCapProcessor::imageSizeAssi2Table(Json::Value& entry, const Json::Value& element)
{
    const Json::Value& extra = jsonMember(element, "ExtraFormat");
    if (!Utils::jsonIsArrayOrNull(extra))
        return false;
    const Json::Value& video = jsonMember(jsonIndex(extra, 0), "Video");
    const Json::Value& types = jsonMember(video, "ResolutionTypes");
    if (!Utils::jsonIsObjectOrNull(video) || !Utils::jsonIsArrayOrNull(types))
        return false;
    uint32_t mask = 0;
    Json::Value& rows = entry["ImageSize_Assi"];
    for (const Json::Value& name : types) {
        int n = lookupName(Config::kResolutionNames, name);
        if (n < 0)
            continue;
        mask |= resolutionBit(n);
        for (int row = 0; row < kResolutionSlots; ++row)
            rows[row].append(n);
    }
    if (rows.isNull())
        entry.removeMember("ImageSize_Assi");
    entry["ImageSizeMask_Assi"] = fill(kResolutionSlots, Json::UInt(mask));
    return true;
}

bool CfgDspEncodeCapProcessor::resolutionFps2Table(Json::Value& entry, const Json::Value& format, bool main)
{
    const Json::Value& video = jsonMember(format, "Video");
    if (!jsonHasMember(format, "Video") ||
        !(jsonHasMember(video, "ResolutionFPSMax") || jsonHasMember(video, "FPSMax")))
        return false;
    const char* list = main ? "Resolution" : "Resolution_1";
    entry[list] = fill(kResolutionSlots, 0);
    entry[main ? "ResolutionNum" : "ResolutionNum_1"] = kResolutionSlots;

    if (jsonHasMember(video, "ResolutionFPSMax")) {
        const Json::Value& fps = jsonMember(video, "ResolutionFPSMax");
        const Json::Value& types = jsonMember(video, "ResolutionTypes");
        if (!Utils::jsonIsArrayOrNull(fps) || !Utils::jsonIsArrayOrNull(types) || fps.size() != types.size())
            return false;
        for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
            int n = lookupName(Config::kResolutionNames, types[i]);
            if (n < 0 || !isAnyInt(fps[i]))
                continue;
            // Both streams write the shared list; the extra stream comes
            // second, so its maximum is what a client sees.
            entry["MaxFrameOfImageSize"][n] = fps[i].asInt();
            entry[list][n] = fps[i].asInt();
        }
        return true;
    }
    const Json::Value& fpsMax = jsonMember(video, "FPSMax");
    if (!isAnyInt(fpsMax))
        return false;
    if (main)
        entry["MaxFrameOfImageSize"] = fill(kResolutionSlots, fpsMax.asInt());
    entry[list] = fill(kResolutionSlots, fpsMax.asInt());
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
