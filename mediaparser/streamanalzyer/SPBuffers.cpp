#include "mediaparser/streamanalzyer/SPBuffers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zolva {
namespace StreamParser {

namespace {
constexpr uint32_t kFirstBlock = 16384;
constexpr uint32_t kMaxCapacity = 0x7FFFFFFF;
constexpr uint32_t kReportedDoublesUpTo = 256000;
constexpr uint32_t kReportedStep = 65536;
} // namespace

uint32_t SPGrowBuffer::nextReportedCapacity(uint32_t capacity)
{
    if (capacity == 0)
        return kFirstBlock;
    const uint64_t next =
        capacity > kReportedDoublesUpTo ? uint64_t(capacity) + kReportedStep : uint64_t(capacity) * 2;
    return uint32_t(std::min(next, uint64_t(kMaxCapacity)));
}

uint32_t SPGrowBuffer::nextCapacity(uint32_t capacity)
{
    if (capacity == 0)
        return kFirstBlock;
    if (capacity >= kMaxCapacity)
        return 0;
    // Doubling at every size: a buffer that grows a piece at a time copies
    // what it holds a logarithmic number of times, so the copies cost at
    // most as much again as the bytes themselves.
    return uint32_t(std::min(uint64_t(capacity) * 2, uint64_t(kMaxCapacity)));
}

SPGrowBuffer::~SPGrowBuffer()
{
    freeSuperseded();
    std::free(m_data);
}

void SPGrowBuffer::freeSuperseded()
{
    for (uint8_t* b : m_superseded)
        std::free(b);
    m_superseded.clear();
}

int SPGrowBuffer::reserve(uint32_t n)
{
    m_used = 0;
    if (n > m_reported)
        m_reported = n;
    if (n <= m_capacity)
        return kSPOk;
    if (n > kMaxCapacity)
        return kSPNoMemory;
    std::free(m_data);
    m_data = static_cast<uint8_t*>(std::malloc(n));
    if (!m_data) {
        m_capacity = 0;
        m_reported = 0;
        return kSPNoMemory;
    }
    m_capacity = n;
    std::memset(m_data, 0, n);
    return kSPOk;
}

int SPGrowBuffer::write(const uint8_t* data, int n)
{
    if (!data || n < 0)
        return kSPBadParam;
    if (int64_t(m_used) + n > int64_t(m_capacity))
        return kSPNoRoom;
    if (!m_data)
        return kSPNoMemory;
    if (n > 0)
        std::memcpy(m_data + m_used, data, size_t(n));
    m_used += n;
    while (uint32_t(m_used) > m_reported)
        m_reported = nextReportedCapacity(m_reported);
    return kSPOk;
}

int SPGrowBuffer::grow(bool keep)
{
    if (m_capacity == 0)
        return reserve(kFirstBlock);
    const uint32_t next = nextCapacity(m_capacity);
    if (next == 0)
        return kSPNoMemory;
    if (keep) {
        try {
            m_superseded.reserve(m_superseded.size() + 1);
        } catch (...) {
            return kSPNoMemory;
        }
    }
    uint8_t* block;
    if (keep) {
        block = static_cast<uint8_t*>(std::malloc(next));
        if (!block)
            return kSPNoMemory;
        if (m_used > 0)
            std::memcpy(block, m_data, size_t(m_used));
        m_superseded.push_back(m_data);
    } else {
        // Nothing points into the block any more: it may grow where it
        // lies, or have its pages moved instead of copied.
        block = static_cast<uint8_t*>(std::realloc(m_data, next));
        if (!block)
            return kSPNoMemory;
    }
    m_data = block;
    m_capacity = next;
    return kSPOk;
}

int SPGrowBuffer::append(const uint8_t* data, int n, bool keep)
{
    if (!data)
        return kSPBadParam;
    if (n <= 0)
        return kSPOk;
    while (write(data, n) != kSPOk) {
        if (grow(keep) != kSPOk)
            return kSPNoMemory;
    }
    return kSPOk;
}

void SPGrowBuffer::dropFront(int n)
{
    if (n <= 0)
        return;
    if (n >= m_used) {
        m_used = 0;
        return;
    }
    std::memmove(m_data, m_data + n, size_t(m_used - n));
    m_used -= n;
}

int SPGrowBuffer::reset()
{
    m_used = 0;
    freeSuperseded();
    return kSPOk;
}

void SPDataBuffer::release()
{
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
}

int SPDataBuffer::allocate(int n)
{
    release();
    if (n < 0)
        return kSPBadParam;
    m_data = new (std::nothrow) uint8_t[n > 0 ? n : 1];
    if (!m_data)
        return kSPNoMemory;
    m_length = n;
    return kSPOk;
}

int SPDataBuffer::assign(const uint8_t* data, int n)
{
    if (!data || n < 0)
        return kSPBadParam;
    if (!m_data && allocate(n) != kSPOk)
        return kSPNoMemory;
    if (n > m_length)
        return kSPBadParam;
    if (n > 0)
        std::memcpy(m_data, data, size_t(n));
    m_length = n;
    return kSPOk;
}

uint8_t* OwnedBufferList::pushCopy(const uint8_t* data, int n)
{
    if (!data)
        return nullptr;
    uint8_t* block = pushBlock(n);
    if (block)
        std::memcpy(block, data, size_t(n));
    return block;
}

uint8_t* OwnedBufferList::pushBlock(int n)
{
    if (n <= 0)
        return nullptr;
    uint8_t* block = new (std::nothrow) uint8_t[n];
    if (!block)
        return nullptr;
    try {
        m_blocks.push_back(block);
    } catch (...) {
        delete[] block;
        return nullptr;
    }
    return block;
}

void OwnedBufferList::clear()
{
    for (uint8_t* b : m_blocks)
        delete[] b;
    m_blocks.clear();
}

uint8_t* PackedCopies::pushCopy(const uint8_t* data, size_t n)
{
    if (!data || n == 0)
        return nullptr;
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < n) {
        Block b;
        b.size = std::max(n, kBlock);
        b.bytes.reset(new (std::nothrow) uint8_t[b.size]);
        if (!b.bytes)
            return nullptr;
        try {
            m_blocks.push_back(std::move(b));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    Block& b = m_blocks.back();
    uint8_t* copy = b.bytes.get() + b.used;
    std::memcpy(copy, data, n);
    b.used += n;
    return copy;
}

void PackedCopies::clear()
{
    // The first block is kept for the next round.
    if (m_blocks.size() > 1)
        m_blocks.erase(m_blocks.begin() + 1, m_blocks.end());
    if (!m_blocks.empty())
        m_blocks.front().used = 0;
}

} // namespace StreamParser
} // namespace Zolva
