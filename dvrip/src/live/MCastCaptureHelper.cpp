#include "dvrip/src/live/MCastCaptureHelper.h"

#include <arpa/inet.h>

#include <json/value.h>

#include "app/capture/IStreamSource.h"
#include "app/capture/MediaStreamSource.h"
#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoEnc.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/live/MediaDatagram.h"
#include "dvrip/src/core/Parse.h"
#include "infra/component/Component.h"
#include "infra/memory/MediaFrame.h"
#include "infra/utils/JsonRead.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {

namespace {

const Component::ClassID realStreamClass("Local.MediaRealStream");

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

struct McastSettings {
    uint32_t group;
    uint16_t port;
    bool enabled;
};

McastSettings settingsOf(const Json::Value& table)
{
    McastSettings s;
    s.group = stringToIp(Utils::jsonGetString(table, "MCASTAddress").c_str());
    s.port = static_cast<uint16_t>(Utils::jsonGetInt(table, "MCASTPort"));
    s.enabled = Utils::jsonGetBool(table, "MCASTEnable");
    return s;
}

}  // namespace

CMCastCaptureHelper::CMCastCaptureHelper(NetFramework::CSock* sock, int channel, int streamType)
    : m_channel(channel), m_streamType(streamType), m_sock(sock)
{
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (!config)
        return;
    Json::Value table;
    config->getConfig("DVRIP", table);
    const McastSettings s = settingsOf(table);
    {
        Infra::CGuard guard(m_mutex);
        applyLocked(s.group, s.port, s.enabled);
    }
    m_observing = config->attachProc("DVRIP", Manager::IConfigManager::Proc(&CMCastCaptureHelper::OnMCASTCfg, this));
}

CMCastCaptureHelper::~CMCastCaptureHelper()
{
    if (m_observing) {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        if (config)
            config->detachProc("DVRIP", Manager::IConfigManager::Proc(&CMCastCaptureHelper::OnMCASTCfg, this), true);
    }
    stopMcast();
    m_source = Component::TComPtr<Stream::IStreamSource>();
}

void CMCastCaptureHelper::applyLocked(uint32_t group, uint16_t port, bool enabled)
{
    m_group = group;
    m_basePort = port;
    m_enabled = enabled;
    m_destination = sockaddr_in{};
    m_destination.sin_family = AF_INET;
    // A port beyond 65535 is no destination: the address stays 0, which
    // the datagram sender refuses.
    const uint32_t target = uint32_t(port) + uint32_t(m_channel);
    if (m_channel >= 0 && target <= 65535) {
        m_destination.sin_addr.s_addr = group;
        m_destination.sin_port = htons(static_cast<uint16_t>(target));
    }
}

sockaddr_in CMCastCaptureHelper::destination()
{
    Infra::CGuard guard(m_mutex);
    return m_destination;
}

bool CMCastCaptureHelper::startMcast()
{
    {
        Infra::CGuard guard(m_mutex);
        if (!m_enabled)
            return false;
    }
    if (m_started.load())
        return true;
    Component::TComPtr<Media::IDevVideoEnc> encoder = Component::getComponentInstance<Media::IDevVideoEnc>(
        m_channel, 0, m_streamType, Component::localClassId, Component::emptyServerInfo);
    if (encoder)
        encoder->setIFrame();
    if (!m_source)
        m_source = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, m_channel, m_streamType);
    if (!m_source) {
        DVRIP_WARN("%s:%d, startCapture getStreamSource is failed!\n", __FILE__, __LINE__);
        return false;
    }
    m_started = m_source->start(Stream::IStreamSource::Proc(&CMCastCaptureHelper::onMcastCapture, this));
    return m_started.load();
}

bool CMCastCaptureHelper::stopMcast()
{
    if (!m_started.load())
        return true;
    if (!m_source) {
        DVRIP_WARN("%s:%d, stopCapture getStreamSource is failed!\n", __FILE__, __LINE__);
        return false;
    }
    m_started = !m_source->stop(Stream::IStreamSource::Proc(&CMCastCaptureHelper::onMcastCapture, this));
    return !m_started.load();
}

void CMCastCaptureHelper::OnMCASTCfg(const Json::Value& table, int&)
{
    const McastSettings s = settingsOf(table);
    Infra::CGuard guard(m_mutex);
    if (s.port == m_basePort && s.group == m_group && s.enabled == m_enabled)
        return;
    applyLocked(s.group, s.port, s.enabled);
    char text[16];
    DVRIP_INFO("CMCastCaptureHelper::OnMCASTCfg>>>>>MCASTCfg is changed,need reboot ! m_MCASTIp.l[%s],"
               "m_MCASTPort[%d]\n",
               ipToString(s.group, text), s.port);
}

void CMCastCaptureHelper::onMcastCapture(Stream::CMediaFrame& packet)
{
    if (!packet.valid())
        return;
    if (packet.getExtBuffer() == nullptr || packet.getExtSize() < Stream::MediaFrameInfo::size) {
        DVRIP_WARN("%s:%d, onMcastCapture  CMediaFrame can't find MediaFrameInfo!\n", __FILE__, __LINE__);
        return;
    }
    if (m_sock == nullptr)
        return;
    const sockaddr_in to = destination();
    sendMediaDatagrams(m_sock->GetHandle(), to, m_channel, mediaFrameSubType(packet), mediaDatagramMulticast,
                       packet.getBuffer(), packet.size());
}

}  // namespace DVRIP
}  // namespace Zolva
