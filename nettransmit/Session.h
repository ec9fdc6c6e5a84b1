// CSession: the send side of one DVRIP media link over one to four
// already connected sockets. The caller puts frames (or, for playback and
// download, gives a procedure from which frames are pulled); the session
// queues them in its adaptation policy; a stream channel on the worker pool
// takes them out in paced slices and the session writes them round-robin
// over the sockets, behind 32-byte media headers when the link asks for
// them. A broken link sets bit 0 of the caller's status word.
// Doesn't own the sockets: it never closes or frees them.
// Threads: the caller's thread runs the public operations; a worker thread
// runs the send procedure; a timer thread runs the probe stream.
#pragma once

#include <cstdint>

#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"
#include "netautoadaptor/NAAPolicy.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace NetFramework {
class CSock;
}

namespace NetTransmit {

class CFrame;

class CSession {
public:
    // Pull mode: fills the empty frame with the pieces of the next frame;
    // -1 when none is available now.
    using FrameSource = Infra::TFunction2<int, CFrame&, const ClientInfo&>;

    // The library must be initialised first (InitTransmit).
    CSession(NetFramework::CSock* sockets[], uint32_t* status, const ClientInfo& info,
             NetAutoAdaptor::IEncodeConfig* encodeConfig = nullptr);
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    int start(int streamType, int userId);
    int start(const FrameSource& source);
    // 1 when it stopped a started session, 0 when not started, -1 without
    // a stream channel.
    int stop();

    // Appends a piece; on the last piece the whole frame goes to the policy.
    int putFrame(const CFrame& piece, int lastPiece);
    // Raw bytes sent between frames without a header (at most 1024 pending).
    int putExtraData(const void* data, int length);

    void setPolicy(unsigned policy);
    // Values below 1 are refused with a log line and change nothing.
    void setBandwidth(int kbps);
    // The bandwidth the channel is held to, in kbit/s; 0 while none was set.
    int getBandwidth();
    void setControlFlags(int flags);
    int setAlgorithm(int algorithm, int enable, const unsigned* parameters, int parameterCount);
    Memory::TSharedPtr<NetAutoAdaptor::INAAPolicy> getPolicy();

    // For diagnosis and tests.
    bool isStarted() const;
    uint16_t nextSequence() const;

private:
    struct Internal;
    Internal* m_internal;
};

}  // namespace NetTransmit
}  // namespace Zolva
