#include "infra/utils/CircularQueue.h"

namespace Zolva {
namespace Utils {

CircularQueue::CircularQueue(size_t capacity) : m_slots(capacity > 0 ? capacity : 1), m_head(0), m_count(0) {}

bool CircularQueue::push(const Memory::CPacket& packet)
{
    if (full())
        return false;
    m_slots[(m_head + m_count) % m_slots.size()] = packet;
    ++m_count;
    return true;
}

bool CircularQueue::pop()
{
    if (empty())
        return false;
    // The slot lets its packet go at once, not when it is next written.
    m_slots[m_head] = Memory::CPacket();
    m_head = (m_head + 1) % m_slots.size();
    --m_count;
    return true;
}

Memory::CPacket CircularQueue::front() const
{
    return empty() ? Memory::CPacket() : m_slots[m_head];
}

void CircularQueue::clear()
{
    while (pop()) {
    }
    m_head = 0;
}

}  // namespace Utils
}  // namespace Zolva
