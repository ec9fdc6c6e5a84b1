// CircularQueue: a ring of at most `capacity` packets, oldest first. A full
// ring refuses a push; the caller decides whether to drop its oldest
// packet first. Holds references to the packets it keeps.
//
// Not locked: the owner guards it with its own mutex.
#pragma once

#include <cstddef>
#include <vector>

#include "infra/memory/Packet.h"

namespace Zolva {
namespace Utils {

class CircularQueue {
public:
    // A capacity of 0 counts as 1.
    explicit CircularQueue(size_t capacity);

    // False (nothing kept) when the ring is full.
    bool push(const Memory::CPacket& packet);
    // Drops the oldest packet; false when the ring is empty.
    bool pop();
    // The oldest packet; an empty packet when the ring is empty.
    Memory::CPacket front() const;
    bool full() const { return m_count == m_slots.size(); }
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    size_t capacity() const { return m_slots.size(); }
    void clear();

private:
    std::vector<Memory::CPacket> m_slots;
    size_t m_head;
    size_t m_count;
};

}  // namespace Utils
}  // namespace Zolva
