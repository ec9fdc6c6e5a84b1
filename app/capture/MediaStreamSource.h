// Local::CMediaStreamSource: the live stream of one logic channel as the
// DVRIP media code asks for it ("StreamSource" under "Local.MediaRealStream").
// Looks the channel up in the logic channel table once, at construction,
// and forwards to the source that really produces it: the local stream
// source of a capture task, or a stream source of a remote device's client
// type. Frames of that inner source go on to the procedures attached here,
// on the inner source's thread.
//
// getStreamSource finds the "StreamSource" factory of a client type and
// makes (or fetches) the source of a channel and stream type.
#pragma once

#include "app/capture/IStreamSource.h"
#include "infra/component/ComPtr.h"
#include "infra/component/ServerInfo.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"

namespace Zolva {
namespace Local {

class CMediaStreamSource : public Stream::IStreamSource
{
public:
    CMediaStreamSource(int channel, int streamType);
    ~CMediaStreamSource() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    // False when the channel has no producer.
    bool start(Proc proc) override;
    bool stop(Proc proc) override;

    bool hasProducer() const { return static_cast<bool>(m_inner); }

private:
    void onStreamFrame(Stream::CMediaFrame& frame);

    Infra::TSignal1<Stream::CMediaFrame&> m_procs;
    Component::TComPtr<Stream::IStreamSource> m_inner;
    Infra::CMutex m_runMutex;
};

Component::TComPtr<Stream::IStreamSource> getStreamSource(const Component::ClassID& classId,
                                                           const Component::ServerInfo& server, int channel,
                                                           int streamType);

} // namespace Local
} // namespace Zolva
