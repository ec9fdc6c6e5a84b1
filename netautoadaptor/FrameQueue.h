// CFrameQueue: the frames of one stream between the session that produces
// them and the worker that sends them. Keeps byte and frame counts per
// level, a byte capacity, and carries out the drops its policy orders:
// everything above a level, the oldest group of pictures, and the tail drop
// that refuses frames after a drop until the next key frame.
// No lock of its own: used only under its policy's mutex.
#pragma once

#include <cstdint>
#include <list>

#include "infra/memory/SharedPtr.h"
#include "netautoadaptor/IMediaFrame.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CSharedOptions;

class CFrameQueue {
public:
    using FramePtr = Memory::TSharedPtr<IMediaFrame>;

    CFrameQueue(const CSharedOptions* options, uint32_t capacity);
    ~CFrameQueue();
    CFrameQueue(const CFrameQueue&) = delete;
    CFrameQueue& operator=(const CFrameQueue&) = delete;

    // 0 when queued; -1 for an unknown level or under a tail drop. The
    // capacity is not checked here (the policy reserves first).
    int pushFrame(const FramePtr& frame);
    // Priority frames first, then normal frames oldest first.
    int popFrame(FramePtr& frame);
    int getFrame(FramePtr& frame) const;

    // Level 0: all frames (both lists); -11: priority frames; 1..10 that
    // level; -1 for any other level.
    int frameSize(int level) const;
    int dataLength(int level) const;
    // now minus the stamp of the oldest normal frame; 0 without one.
    uint64_t frameDelay(uint64_t now) const;
    uint32_t freeSpace() const { return m_capacity - m_bytes[0]; }
    uint32_t capacity() const { return m_capacity; }
    int tailDropLevel() const { return m_tailDrop; }
    // Highest level 1..10 with frames queued; 0 when none.
    int topLevel() const;

    void adjustBufferSize(uint32_t capacity);
    // >= 0 when `size` bytes of level `level` fit (the frames dropped to
    // make room), -1 when not.
    int reserveBufferSize(uint32_t size, int level);
    // Drops every normal frame above `level` (0: all normal frames; -11:
    // the priority frames); the number dropped.
    int clearGTLevel(int level);
    // Drops the oldest group of pictures; the number dropped.
    int clearGOP(int level);
    int setShieldLevel(int level);
    void reset();
    void dump() const;

private:
    bool tailDropAdmits(int level);
    void countOut(int level, uint32_t size);

    const CSharedOptions* m_options;
    std::list<FramePtr> m_normal;
    std::list<FramePtr> m_priority;
    uint32_t m_capacity;
    uint32_t m_bytes[11] = {};
    uint32_t m_counts[11] = {};
    uint32_t m_priorityBytes = 0;
    uint32_t m_priorityCount = 0;
    bool m_shield[11] = {};
    int m_tailDrop = 0;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
