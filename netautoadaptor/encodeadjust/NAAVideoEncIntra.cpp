#include "netautoadaptor/encodeadjust/NAAVideoEncIntra.h"

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoEnc.h"
#include "infra/component/Component.h"
#include "infra/component/SingletonFactory.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"
#include "netautoadaptor/NaaLog.h"
#include "app/local/IEncode.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::printLevelError;
using Utils::jsonIndex;
using Utils::jsonMember;

#define UI2_ARGS static_cast<const void*>(this), m_key.channel, m_key.stream

Component::TComPtr<INAAVideoEnc> CNAAVideoEncIntra::acquire(int channel, int stream)
{
    SKey key{channel, stream};
    CNAAVideoEncIntra* bridge = Component::TSingletonFactory<STag, CNAAVideoEncIntra, SKey>::create(key);
    if (bridge == nullptr)
        return Component::TComPtr<INAAVideoEnc>();
    // The reference create handed out is adopted here; giving it back ends
    // a bridge that could not be initialised.
    Component::TComPtr<INAAVideoEnc> held(bridge, nullptr);
    if (!bridge->init())
        return Component::TComPtr<INAAVideoEnc>();
    return held;
}

CNAAVideoEncIntra::CNAAVideoEncIntra(const SKey& key) : m_lastFormat(new Json::Value), m_key(key) {}

CNAAVideoEncIntra::~CNAAVideoEncIntra() { delete m_lastFormat; }

void CNAAVideoEncIntra::destroy() { delete this; }

Infra::CVersion CNAAVideoEncIntra::getVersion()
{
    return Infra::CVersion("NAAVideoEncIntra", 4, 0, 0, "Unknown", "Mar  2 2018");
}

bool CNAAVideoEncIntra::init()
{
    if (m_initialised)
        return true;
    using Component::emptyServerInfo;
    using Component::localClassId;
    m_videoEnc = Component::getComponentInstance<Media::IDevVideoEnc>(m_key.channel, m_key.stream, 0, localClassId,
                                                                      emptyServerInfo);
    if (!m_videoEnc) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]getComponentInstance<Media::IDevVideoEnc> failed.\n", UI2_ARGS);
        return false;
    }
    m_configMgr = Component::getLocalInstance<Manager::IConfigManager>();
    if (!m_configMgr) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]getComponentInstance<Manager::IConfigManager> failed.\n",
                  UI2_ARGS);
        return false;
    }
    m_encode = Component::getLocalInstance<Media::IEncode>();
    if (!m_encode) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]getComponentInstance<Media::IEncode> failed.\n", UI2_ARGS);
        return false;
    }
    m_initialised = true;
    return true;
}

bool CNAAVideoEncIntra::videoFmtJsonToArgs(const Json::Value& value, VideoFormat& format)
{
    const Json::Value& bitRate = jsonMember(value, "BitRate");
    const Json::Value& fps = jsonMember(value, "FPS");
    if (bitRate.isNull() || fps.isNull()) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]%s\n", UI2_ARGS, value.toStyledString().c_str());
        return false;
    }
    format.bitRate = Utils::jsonToUInt(bitRate);
    format.frameRate = Utils::jsonToUInt(fps);
    return true;
}

bool CNAAVideoEncIntra::getTemporaryFormat(VideoFormat& format)
{
    if (!m_videoEnc) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_videoEnc != NULL");
        return false;
    }
    Json::Value value;
    if (!m_videoEnc->getTemporaryFormat(value)) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]getTemporaryFormat failed.\n", UI2_ARGS);
        return false;
    }
    if (!videoFmtJsonToArgs(value, format))
        return false;
    *m_lastFormat = value;
    return true;
}

bool CNAAVideoEncIntra::setTemporaryFormat(const VideoFormat& format)
{
    if (!m_videoEnc) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_videoEnc != NULL");
        return false;
    }
    // Only an object takes members; anything else read before is replaced.
    Json::Value value = m_lastFormat->isObject() ? *m_lastFormat : Json::Value(Json::objectValue);
    value["BitRate"] = format.bitRate;
    value["FPS"] = format.frameRate;
    if (!m_videoEnc->setTemporaryFormat(value)) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]setTemporaryFormat failed.\n", UI2_ARGS);
        return false;
    }
    return true;
}

bool CNAAVideoEncIntra::restorePresetFormat()
{
    if (!m_videoEnc) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_videoEnc != NULL");
        return false;
    }
    if (!m_videoEnc->restorePresetFormat()) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]restorePresetFormat failed.\n", UI2_ARGS);
        return false;
    }
    return true;
}

bool CNAAVideoEncIntra::getFormatRange(VideoFormat& min, VideoFormat& max)
{
    if (!m_configMgr || !m_encode) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_configMgr != NULL && m_encode != NULL");
        return false;
    }
    Json::Value table;
    if (!m_configMgr->getConfig("Encode", table) || table.isNull()) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]getConfig failed.\n", UI2_ARGS);
        return false;
    }
    const char* member;
    int index;
    if (m_key.stream == 0) {
        member = "MainFormat";
        index = 0;
    } else if (m_key.stream >= 1 && m_key.stream <= 3) {
        member = "ExtraFormat";
        index = m_key.stream - 1;
    } else {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]Unsupported stream:%d\n", UI2_ARGS, m_key.stream);
        return false;
    }
    const Json::Value& channelTable = jsonIndex(table, m_key.channel);
    const Json::Value& formats = jsonMember(channelTable, member);
    const Json::Value& video = jsonMember(jsonIndex(formats, index), "Video");
    if (!formats.isArray() || video.isNull()) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]table error.\n", UI2_ARGS);
        return false;
    }
    if (!videoFmtJsonToArgs(video, max))
        return false;

    Json::Value configs(Json::arrayValue);
    configs.append(channelTable);
    Json::Value caps;
    if (!m_encode->getConfigCaps(m_key.channel, m_key.stream, configs, caps)) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]getConfigCaps failed.\n", UI2_ARGS);
        return false;
    }
    const Json::Value& capFormats = jsonMember(jsonIndex(caps, 0), member);
    const Json::Value& options = jsonMember(jsonMember(jsonIndex(capFormats, index), "Video"), "BitRateOptions");
    if (!caps.isArray() || caps.size() != 1 || !capFormats.isArray() || !options.isArray() || options.size() != 2 ||
        !options[0].isIntegral()) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]table error.\n", UI2_ARGS);
        return false;
    }
    min = VideoFormat();
    min.bitRate = Utils::jsonToUInt(options[0]);
    min.frameRate = 1;
    if (max.bitRate >= min.bitRate && max.frameRate != 0 && min.bitRate != 0)
        return true;
    NAA_PRINT(printLevelError, "obj:%pUI[%d:%d]min(%u, %u),max(%u, %u).\n", UI2_ARGS, 1u, min.bitRate, max.frameRate,
              max.bitRate);
    return false;
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
