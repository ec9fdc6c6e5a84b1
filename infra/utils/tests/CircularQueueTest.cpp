// The packet ring: order across the wrap and refusals at both ends.
#include <gtest/gtest.h>

#include "infra/memory/Packet.h"
#include "infra/utils/CircularQueue.h"

namespace Zolva {
namespace Utils {
namespace vl_test_CircularQueueTest {

Memory::CPacket packetOf(uint8_t tag)
{
    Memory::CPacket p(1);
    if (p.valid())
        p.getBuffer()[0] = tag;
    return p;
}

uint8_t tagOf(const Memory::CPacket& p)
{
    return p.size() == 1 ? p.getBuffer()[0] : 0xFF;
}

TEST(CircularQueue, KeepsOrderAcrossTheWrapAndRefusesAtBothEnds)
{
    CircularQueue q(3);
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.pop());
    EXPECT_FALSE(q.front().valid());
    uint8_t next = 1;
    uint8_t expected = 1;
    // Several rounds move the head past the end of the slots.
    for (int round = 0; round < 4; ++round) {
        while (!q.full())
            ASSERT_TRUE(q.push(packetOf(next++)));
        EXPECT_FALSE(q.push(packetOf(99)));
        EXPECT_EQ(q.size(), 3u);
        EXPECT_EQ(tagOf(q.front()), expected++);
        ASSERT_TRUE(q.pop());
        EXPECT_EQ(tagOf(q.front()), expected++);
        ASSERT_TRUE(q.pop());
    }
    q.clear();
    EXPECT_TRUE(q.empty());
    ASSERT_TRUE(q.push(packetOf(7)));
    EXPECT_EQ(tagOf(q.front()), 7);
    EXPECT_EQ(CircularQueue(0).capacity(), 1u);
}

}  // namespace
}  // namespace Utils
}  // namespace Zolva
