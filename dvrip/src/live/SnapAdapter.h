// CSnapAdapter: the snapshot stream (stream type 4) of one channel for one
// connection's snapshot helper: attaches to the channel's shared stream
// source and hands every packet on to its subscribers as (channel, stream
// type, packet).
//
// Start and stop run on the helper's request and auto-stop threads (the
// helper serialises them); the subscribers are called on the stream
// source's delivery thread.
#pragma once

#include <atomic>

#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"

namespace Zolva {
namespace Stream {
class CMediaFrame;
class IStreamSource;
}  // namespace Stream

namespace DVRIP {

class CSnapAdapter {
public:
    typedef Infra::TSignal3<int, int, Stream::CMediaFrame&> Subscribers;
    typedef Subscribers::Proc Proc;

    static constexpr int snapStreamType = 4;

    explicit CSnapAdapter(int channel);
    ~CSnapAdapter();
    CSnapAdapter(const CSnapAdapter&) = delete;
    CSnapAdapter& operator=(const CSnapAdapter&) = delete;

    bool start(Proc proc);
    bool stop(Proc proc);
    bool isStarted() const { return m_started.load(); }

private:
    Component::TComPtr<Stream::IStreamSource> getStreamSrc();
    void onFrame(Stream::CMediaFrame& packet);

    int m_channel;
    int m_streamType = snapStreamType;
    Component::TComPtr<Stream::IStreamSource> m_source;
    Subscribers m_subscribers;
    std::atomic<bool> m_started{false};
    Infra::CMutex m_mutex;
};

}  // namespace DVRIP
}  // namespace Zolva
