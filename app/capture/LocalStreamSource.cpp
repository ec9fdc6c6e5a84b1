#include "app/capture/LocalStreamSource.h"

#include <json/value.h>

#include "app/capture/LiveStreamSteps.h"
#include "app/local/IConfigManager.h"
#include "infra/component/Component.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Version.h"
#include "infra/memory/MediaFrame.h"
#include "infra/utils/JsonRead.h"
#include "streampackage/davpacket/ZvavFormat.h"

#define SOURCE_LOG(level, format, ...)                                                                  \
    ::Zolva::Infra::printLogAt((level), "Local", "LocalStreamSource", __PRETTY_FUNCTION__, __LINE__, "1.0.0", \
                               format __VA_OPT__(, ) __VA_ARGS__)

namespace Zolva {
namespace Local {

namespace {

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

} // namespace

CLocalStreamSource::CLocalStreamSource(int channel, int streamType)
    : m_procs(8), m_channel(channel), m_streamType(streamType)
{
    // Capture and encoder come from their factories directly: both are
    // shared per channel and handed over as instances.
    Component::IClient* client = nullptr;
    if (auto* factory = Component::getComponentFactory<Device::IDevVideoCapture>(Component::localClassId,
                                                                                   Component::emptyServerInfo,
                                                                                   client))
        m_capture = Component::Detail::wrapInstanceObject<Device::IDevVideoCapture>(factory->create(channel), client);
    static const Component::ClassID encoderClass("SoftVideoEncoder");
    client = nullptr;
    if (auto* factory = Component::getComponentFactory<Device::IDevVideoEncoder>(encoderClass,
                                                                                   Component::emptyServerInfo,
                                                                                   client))
        m_encoder = Component::Detail::wrapInstanceObject<Device::IDevVideoEncoder>(factory->create(channel), client);
    m_parser = makeLiveStreamParser();
    m_packager = makeLiveStreamPackager();

    if (m_capture)
        m_capture->setPacketReceiver(this);

    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (config) {
        m_observing = config->attachProc(
            "DevVideoIn", Manager::IConfigManager::Proc(&CLocalStreamSource::onVideoInConfig, this));
        Json::Value table;
        config->getConfig("DevVideoIn", table);
        int options = 0;
        onVideoInConfig(table, options);
    }
}

CLocalStreamSource::~CLocalStreamSource()
{
    // The observer goes first: the configuration store must not call into
    // a source that is being taken apart.
    if (m_observing) {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        if (config)
            config->detachProc("DevVideoIn", Manager::IConfigManager::Proc(&CLocalStreamSource::onVideoInConfig, this),
                               true);
    }
    if (m_capture)
        m_capture->stop(Device::IDevVideoCapture::Proc(&CLocalStreamSource::onCaptureData, this));
    if (m_encoder)
        m_encoder->stop(Device::IDevVideoEncoder::Proc(&CLocalStreamSource::onEncodeData, this));
}

void CLocalStreamSource::destroy()
{
    delete this;
}

Infra::CVersion CLocalStreamSource::getVersion()
{
    return Infra::CVersion("LocalStreamSource", 1, 0, 0, "", "Mar  2 2018");
}

bool CLocalStreamSource::start(Proc proc)
{
    Infra::CGuard guard(m_runMutex);
    m_procs.attach(proc);
    if (m_encoder)
        m_encoder->start(Device::IDevVideoEncoder::Proc(&CLocalStreamSource::onEncodeData, this));
    if (m_capture)
        m_capture->start(Device::IDevVideoCapture::Proc(&CLocalStreamSource::onCaptureData, this));
    return true;
}

bool CLocalStreamSource::stop(Proc proc)
{
    Infra::CGuard guard(m_runMutex);
    // Waits for a call of that procedure on the encoder thread.
    if (m_procs.detach(proc, true) != 0)
        return true;
    if (m_capture)
        m_capture->stop(Device::IDevVideoCapture::Proc(&CLocalStreamSource::onCaptureData, this));
    if (m_encoder)
        m_encoder->stop(Device::IDevVideoEncoder::Proc(&CLocalStreamSource::onEncodeData, this));
    return true;
}

bool CLocalStreamSource::isBusy()
{
    return m_encoder ? !m_encoder->hasFreeSlot() : false;
}

int CLocalStreamSource::frameRateOf(const Json::Value& entry)
{
    const Json::Value& rate = Utils::jsonMember(entry, "Framerate");
    return rate.isNull() ? 25 : Utils::jsonToInt(rate);
}

void CLocalStreamSource::onVideoInConfig(const Json::Value& table, int&)
{
    // The table is the list of capture tasks; anything else is not indexed.
    if (!table.isArray())
        return;
    const Json::Value& entry = Utils::jsonIndex(table, m_channel);
    if (m_capture)
        m_capture->setCaptureConfig(entry);
    if (m_encoder)
        m_encoder->setFrameRate(frameRateOf(entry));
}

void CLocalStreamSource::onCaptureData(int width, int height, Memory::CPacket& picture)
{
    if (m_encoder)
        m_encoder->putFrame(width, height, picture);
}

void CLocalStreamSource::onEncodeData(Memory::CPacket& packet)
{
    if (!m_parser || !m_packager)
        return;
    const int32_t size = static_cast<int32_t>(packet.size());
    if (!m_parser->inputData(packet.getBuffer(), size)) {
        SOURCE_LOG(Infra::printLevelError, "StreamParser put stream. fail, len:%d\n", size);
        return;
    }
    StreamParser::FrameInfoMap map;
    const uint8_t* frame = nullptr;
    int32_t frameLength = 0;
    while (m_parser->getFrame(map, frame, frameLength)) {
        const int32_t headLen = static_cast<int32_t>(map["headerlen"]);
        const int32_t dataLen = static_cast<int32_t>(map["framebodylen"]);
        SOURCE_LOG(Infra::printLevelTrace, "get packet, headlen:%d, datalen:%d\n", headLen, dataLen);
        // The two lengths must lie within the frame the parser handed out.
        if (frame == nullptr || headLen < 0 || dataLen < 0 || int64_t(headLen) + dataLen > frameLength) {
            SOURCE_LOG(Infra::printLevelError, "StreamPackage inputFrameEx, fail. headLen:%d, dataLen:%d\n", headLen,
                       dataLen);
            break;
        }
        // Room for the body, the ZVAV header and trailer and the largest
        // extension: the writer refuses a packet that cannot hold the frame.
        Stream::CMediaFrame out(size_t(headLen) + size_t(dataLen) + StreamPackage::kZvavOverhead +
                                StreamPackage::kZvavMaxExtension);
        out.resize(0);
        if (!m_packager->inputFrameEx(frame + headLen, dataLen, map, out)) {
            SOURCE_LOG(Infra::printLevelError, "StreamPackage inputFrameEx, fail. headLen:%d, dataLen:%d\n", headLen,
                       dataLen);
            break;
        }
        m_procs(out);
    }
}

} // namespace Local
} // namespace Zolva
