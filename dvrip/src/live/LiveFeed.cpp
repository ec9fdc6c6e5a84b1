#include "dvrip/src/live/LiveFeed.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/capture/MediaStreamSource.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetWorkService.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"
#include "infra/memory/MediaFrame.h"

namespace Zolva {
namespace DVRIP {

namespace {

const Component::ClassID realStreamClass("Local.MediaRealStream");

// The feeds by (channel, stream type), and the lock of every join and
// leave: the counts of one channel's feeds are taken together.
struct Registry {
    Infra::CMutex mutex;
    std::map<std::pair<int, int>, CLiveFeed*> feeds;
};

Registry& registry()
{
    // Lives for the whole process: delivery threads may use feeds up to exit.
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

struct CLiveFeed::Internal {
    int channel;
    int streamType;
    Infra::TSignal1<Stream::CMediaFrame&> viewers{kMaxViewers};
    // Held while the feed has viewers.
    Component::TComPtr<Stream::IStreamSource> source;
};

CLiveFeed::CLiveFeed(int channel, int streamType) : m_internal(new Internal)
{
    m_internal->channel = channel;
    m_internal->streamType = streamType;
}

CLiveFeed::~CLiveFeed()
{
    delete m_internal;
}

CLiveFeed* CLiveFeed::of(int channel, int streamType)
{
    if (channel < 0 || streamType < 0)
        return nullptr;
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    CLiveFeed*& feed = r.feeds[{channel, streamType}];
    if (feed == nullptr)
        feed = new CLiveFeed(channel, streamType);
    return feed;
}

int CLiveFeed::viewers()
{
    return m_internal->viewers.count();
}

int CLiveFeed::channelViewers(int channel)
{
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    int count = 0;
    for (auto it = r.feeds.lower_bound({channel, 0}); it != r.feeds.end() && it->first.first == channel; ++it)
        count += it->second->viewers();
    return count;
}

bool CLiveFeed::join(const Viewer& viewer)
{
    Internal& in = *m_internal;
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    if (in.viewers.isAttached(viewer))
        return true;
    const int limit = std::min(
        CNetWorkService::instance()->maxConnections(CNetWorkService::defaultMaxConnections()), kMaxViewers);
    const int count = channelViewers(in.channel);  // the registry's lock is re-entrant
    if (count >= limit) {
        DVRIP_WARN("%s:%d, ch:%d st:%d serves %d viewers, the limit\n", __FILE__, __LINE__, in.channel,
                   in.streamType, count);
        return false;
    }
    if (in.viewers.attach(viewer) < 0)
        return false;
    if (in.viewers.count() > 1)
        return true;
    // The first viewer: the source starts feeding this one consumer.
    in.source = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, in.channel, in.streamType);
    if (in.source && in.source->start(Stream::IStreamSource::Proc(&CLiveFeed::onFrame, this)))
        return true;
    DVRIP_WARN("%s:%d, ch:%d st:%d, the stream source %s\n", __FILE__, __LINE__, in.channel, in.streamType,
               in.source ? "does not start" : "is missing");
    in.viewers.detach(viewer);
    if (in.source)
        in.source->stop(Stream::IStreamSource::Proc(&CLiveFeed::onFrame, this));
    in.source = Component::TComPtr<Stream::IStreamSource>();
    return false;
}

bool CLiveFeed::leave(const Viewer& viewer)
{
    Internal& in = *m_internal;
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    const int left = in.viewers.detach(viewer, true);
    if (left < 0)
        return false;
    if (left == 0 && in.source) {
        in.source->stop(Stream::IStreamSource::Proc(&CLiveFeed::onFrame, this));
        in.source = Component::TComPtr<Stream::IStreamSource>();
    }
    return true;
}

void CLiveFeed::onFrame(Stream::CMediaFrame& frame)
{
    m_internal->viewers(frame);
}

}  // namespace DVRIP
}  // namespace Zolva
