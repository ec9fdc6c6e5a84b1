#include "dvrip/src/compact/TalkBackCompact.h"

#include <cstdint>

#include <json/value.h>

#include "app/local/IDevAudioDec.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Version.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::TalkBackCompactKey;

namespace {

const char* compressionOf(int32_t format)
{
    switch (format) {
    case 1:
        return "PCM";
    case 3:
        return "AMR";
    case 4:
        return "G.711Mu";
    case 8:
        return "AAC";
    default:
        return "G.711A";
    }
}

}  // namespace

CTalkBackCompact::CTalkBackCompact(const TalkBackCompactKey& key)
    : m_channel(key.channel),
      m_kind(key.kind),
      m_id(key.id),
      m_signal(1),
      m_encoderStarted(false),
      m_decoderStarted(false)
{
}

CTalkBackCompact::~CTalkBackCompact() = default;

Infra::CVersion CTalkBackCompact::getVersion()
{
    return Infra::CVersion("CTalkBackCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CTalkBackCompact::init()
{
    Infra::CGuard guard(m_mutex);
    if (m_encoder && m_decoder)
        return true;
    const Component::ComSelChannelInfo anyClient;
    if (m_kind == 1) {
        m_encoder = Component::getComponentInstance<Media::IDevAudioEnc>(m_channel + 1, 5, anyClient);
        m_decoder = Component::createComponentObject<Media::IDevAudioDec>(m_channel + 1, 0, anyClient);
    } else {
        m_encoder = Component::getComponentInstance<Media::IDevAudioEnc>(m_channel, 5, anyClient);
        m_decoder = Component::createComponentObject<Media::IDevAudioDec>(0, 0, anyClient);
    }
    return m_encoder && m_decoder;
}

bool CTalkBackCompact::setAudioInFormat(int32_t format)
{
    Component::TComPtr<Media::IDevAudioEnc> encoder;
    {
        Infra::CGuard guard(m_mutex);
        if (!m_encoder || !m_decoder)
            return false;
        encoder = m_encoder;
    }
    Json::Value settings(Json::objectValue);
    settings["Depth"] = 16;
    settings["Frequency"] = 8000;
    settings["Pack"] = "ZVAV";
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    Json::Value table;
    const bool stored = config->getConfig("Talkback", table);
    const Json::Value& entry = Utils::jsonIndex(table, m_channel);
    if (stored && Utils::jsonIsArrayOrNull(table)) {
        // Without a "Talkback" table, or an entry for the channel, both
        // read as 0.
        settings["Depth"] = Utils::jsonToUInt(Utils::jsonMember(entry, "Depth"));
        settings["Frequency"] = Utils::jsonToUInt(Utils::jsonMember(entry, "Frequency"));
    }
    settings["Compression"] = compressionOf(format);
    if (format == 3) {
        if (!table.isNull() && Utils::jsonToString(Utils::jsonMember(entry, "Compression")) == "AMR")
            settings["Mode"] = Utils::jsonToUInt(Utils::jsonMember(entry, "Mode"));
        else
            settings["Mode"] = 7;
    }
    return encoder->setFormat(settings);
}

bool CTalkBackCompact::startAudioEnc(Proc proc)
{
    Infra::CGuard guard(m_mutex);
    if (!m_encoder)
        return false;
    // One proc at a time: another one would get no packet.
    if (!m_signal.isAttached(proc) && m_signal.attach(proc) < 0)
        return false;
    if (m_encoderStarted) {
        DVRIP_INFO("%s:%d, startAudioEnc is already start!\n", __FILE__, __LINE__);
        return true;
    }
    m_encoderStarted = m_encoder->start(Proc(&CTalkBackCompact::onAudioEncData, this));
    return m_encoderStarted;
}

bool CTalkBackCompact::stopAudioEnc(Proc proc)
{
    {
        Infra::CGuard guard(m_mutex);
        if (!m_encoder)
            return false;
    }
    // Not under the mutex: the proc may be inside a call that waits for it.
    if (m_signal.isAttached(proc))
        m_signal.detach(proc, true);
    Infra::CGuard guard(m_mutex);
    if (!m_encoderStarted) {
        DVRIP_INFO("%s:%d, startAudioEnc is already stop!\n", __FILE__, __LINE__);
        return true;
    }
    bool stopped = m_encoder->stop(Proc(&CTalkBackCompact::onAudioEncData, this));
    m_encoderStarted = !stopped;
    return stopped;
}

void CTalkBackCompact::onAudioEncData(int value, Memory::CPacket& packet)
{
    m_signal(value, packet);
}

bool CTalkBackCompact::startAudioDec()
{
    Infra::CGuard guard(m_mutex);
    if (!m_decoder)
        return false;
    if (m_decoderStarted) {
        DVRIP_INFO("%s:%d, startAudioDec is already stop!\n", __FILE__, __LINE__);
        return true;
    }
    m_decoderStarted = m_decoder->start();
    return m_decoderStarted;
}

bool CTalkBackCompact::stopAudioDec()
{
    Infra::CGuard guard(m_mutex);
    if (!m_decoder)
        return false;
    if (!m_decoderStarted) {
        DVRIP_INFO("%s:%d, stopAudioDec is already stop!\n", __FILE__, __LINE__);
        return true;
    }
    bool stopped = m_decoder->stop();
    m_decoderStarted = !stopped;
    return stopped;
}

bool CTalkBackCompact::putAudioData(const uint8_t* data, int32_t length)
{
    Component::TComPtr<Media::IDevAudioDec> decoder;
    {
        Infra::CGuard guard(m_mutex);
        decoder = m_decoder;
    }
    if (!decoder)
        return false;
    return decoder->play(data, length, 1.0f);
}

namespace {

class CTalkBackCompactFactory
    : public Zolva2ProtocolCompact::TKeyedCompactFactory<Zolva2ProtocolCompact::ITalkBackCompact, CTalkBackCompact,
                                                         TalkBackCompactKey> {
protected:
    bool acceptKey(const TalkBackCompactKey& key) override
    {
        // Kind 1 addresses channel + 1, which must exist as a number.
        return key.channel >= 0 && key.channel < INT32_MAX && (key.kind == 0 || key.kind == 1);
    }
};

}  // namespace

void initTalkBackCompactFactory()
{
    Zolva2ProtocolCompact::initCompactFactory<CTalkBackCompactFactory>();
}

}  // namespace DVRIP
}  // namespace Zolva
