#include "dvrip/src/live/SnapAdapter.h"

#include "app/capture/IStreamSource.h"
#include "app/capture/MediaStreamSource.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/memory/MediaFrame.h"

namespace Zolva {
namespace DVRIP {

namespace {

const Component::ClassID realStreamClass("Local.MediaRealStream");

}  // namespace

CSnapAdapter::CSnapAdapter(int channel) : m_channel(channel), m_subscribers(2)
{
}

CSnapAdapter::~CSnapAdapter()
{
    if (m_started.load() && m_source)
        m_source->stop(Stream::IStreamSource::Proc(&CSnapAdapter::onFrame, this));
    m_started = false;
}

Component::TComPtr<Stream::IStreamSource> CSnapAdapter::getStreamSrc()
{
    if (!m_source)
        m_source = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, m_channel, m_streamType);
    return m_source;
}

bool CSnapAdapter::start(Proc proc)
{
    if (m_started.load()) {
        DVRIP_INFO("%s:%d, CSnapAdapter::start is already start! ch:%d\n", __FILE__, __LINE__, m_channel);
        return true;
    }
    if (!m_subscribers.isAttached(proc))
        m_subscribers.attach(proc);
    Component::TComPtr<Stream::IStreamSource> source = getStreamSrc();
    if (!source) {
        DVRIP_WARN("%s:%d,Stream::IStreamSourcePtr ptr is NULL! \n", __FILE__, __LINE__);
        return false;
    }
    m_started = source->start(Stream::IStreamSource::Proc(&CSnapAdapter::onFrame, this));
    return m_started.load();
}

bool CSnapAdapter::stop(Proc proc)
{
    if (!m_started.load()) {
        DVRIP_INFO("%s:%d, CSnapAdapter::stop is already stop! ch:%d\n", __FILE__, __LINE__, m_channel);
        return true;
    }
    if (m_subscribers.isAttached(proc))
        m_subscribers.detach(proc);
    Component::TComPtr<Stream::IStreamSource> source = getStreamSrc();
    if (!source) {
        DVRIP_WARN("%s:%d,Stream::IStreamSourcePtr ptr is NULL! \n", __FILE__, __LINE__);
        return false;
    }
    m_started = !source->stop(Stream::IStreamSource::Proc(&CSnapAdapter::onFrame, this));
    return !m_started.load();
}

void CSnapAdapter::onFrame(Stream::CMediaFrame& packet)
{
    m_subscribers(m_channel, m_streamType, packet);
}

}  // namespace DVRIP
}  // namespace Zolva
