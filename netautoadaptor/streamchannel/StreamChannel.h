// CStreamChannel: the consumer side of one adaptation policy. On every tick
// of its worker thread it takes the next frame out of the policy, asks its
// pacing handler how many bytes may go now, and hands them to its owner's
// consume procedure, keeping the frame's send position across ticks. An
// owner that tells the channel of every frame it queues (wakeOnArrival and
// notifyArrival) lets the worker sleep while the queue is empty.
// Thread-safe: one mutex serialises configuration, state changes, the tick
// and the synchronous procedure; lock order: this mutex, then the policy's.
#pragma once

#include <atomic>
#include <cstdint>

#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"
#include "netautoadaptor/NAAPolicy.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CChannelHandler;

enum HandlePolicy { HdlNone = 0, HdlUniform = 0x1, HdlConstrain = 0x2 };
enum SourceMode { SrcModeRT = 0, SrcModeFL = 1, SrcModeNT = 2 };
enum SendMode { SendModeNormal = 0, SendModeFast = 0x1, SendModeSync = 0x2 };

struct ChannelInfo {
    int32_t handlePolicy = HdlNone;
    int32_t srcMode = SrcModeRT;
    int32_t bandwidth = 0;  // kbit/s
    int32_t keyLevel = 0;
    int32_t sendMode = SendModeNormal;
    int32_t reserved[11] = {};
};

class CStreamChannel {
public:
    using FramePtr = Memory::TSharedPtr<IMediaFrame>;
    // (frame, byte budget, last block of the frame, stream) -> bytes of the
    // frame consumed (>= 0), or -1 to drop the rest of this budget.
    using ConsumeProc = Infra::TFunction4<int, FramePtr&, int, bool, const UserInfo&>;

    enum State { stateClosed = 0, stateCreated = 1, stateRunning = 2, statePaused = 3 };

    static Memory::TSharedPtr<CStreamChannel> create(Memory::TSharedPtr<INAAPolicy>& policy);
    ~CStreamChannel();
    CStreamChannel(const CStreamChannel&) = delete;
    CStreamChannel& operator=(const CStreamChannel&) = delete;

    int config(const ChannelInfo& info, const ConsumeProc& proc);
    // `self` must hold this very channel: the worker keeps it alive.
    int start(const Memory::TSharedPtr<CStreamChannel>& self);
    int pause();
    // The worker drops a closed channel at its next tick.
    int close();
    void dumpConfigInformation();

    // The owner tells of every frame it pushes into the policy: the worker
    // may then sleep while the channel has nothing to send. Off by default
    // (a policy that pulls its frames from a source is never told).
    void setWakeOnArrival(bool on);
    // A frame was pushed into the policy. Any thread.
    void notifyArrival();

    // The worker's procedures.
    int tick(int& state);
    // True when nothing is left to send until a frame arrives: a paused
    // channel, or a running one whose last look found the queue empty.
    bool idle();
    void dumpProc() { dumpConfigInformation(); }
    // The policy's send procedure in synchronous send mode.
    int syncSend(FramePtr& frame, INAAPolicy::ILockHelper* lock, const UserInfo* info);

    int getState();

private:
    struct Internal;
    explicit CStreamChannel(Memory::TSharedPtr<INAAPolicy>& policy);
    int filterHandler();

    Internal* m_internal;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
