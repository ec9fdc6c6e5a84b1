// Byte buffers of the parsing library: the growable buffer the logical data
// window is made of, an owned byte copy, and a list of owned copies that
// readers use for frame bytes that must outlive the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Zolva {
namespace StreamParser {

// Internal result codes shared by the parsing library.
enum SPResult : int {
    kSPOk = 0,
    kSPBadParam = 6,
    kSPNoRoom = 12,
    kSPNoMemory = 13,
};

// Growable byte buffer. A growth can keep the block it replaces, so that
// pointers handed out into it stay backed; every kept block lives until the
// next reset(). A growth that keeps nothing reallocates in place, so large
// blocks have their pages moved, not copied. Owns all its blocks.
class SPGrowBuffer {
public:
    SPGrowBuffer() = default;
    ~SPGrowBuffer();
    SPGrowBuffer(const SPGrowBuffer&) = delete;
    SPGrowBuffer& operator=(const SPGrowBuffer&) = delete;

    // Empties the buffer and makes sure of a zero-filled block of n bytes.
    int reserve(uint32_t n);
    // Appends without growing: 12 when it does not fit.
    int write(const uint8_t* data, int n);
    // To nextCapacity(capacity()). With keep the replaced block stays
    // allocated until reset(). On failure nothing changes (13).
    int grow(bool keep);
    // First block 16384 bytes; then twice the capacity, at most 2 GiB - 1;
    // 0 when the buffer cannot grow any more.
    static uint32_t nextCapacity(uint32_t capacity);
    // The capacity a buffer that grows in the readers' fixed steps (16384
    // bytes doubling up to 256000, then 65536 more at a time) would have
    // after the same reserves and appends. Readers of the older private
    // streams judge a frame length from the data against it, so the frames
    // they hand out do not depend on how this buffer's blocks grow.
    uint32_t reportedCapacity() const { return m_reported; }
    static uint32_t nextReportedCapacity(uint32_t capacity);
    int append(const uint8_t* data, int n, bool keep);
    // Empties the buffer (the block is reused) and frees the kept blocks.
    int reset();
    // Frees the kept blocks and keeps the contents.
    void releaseKept() { freeSuperseded(); }
    // Exchanges the contents (blocks included) with another buffer.
    void swap(SPGrowBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        m_superseded.swap(other.m_superseded);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_reported, other.m_reported);
        std::swap(m_used, other.m_used);
    }
    // Drops the first n bytes and moves the rest to the front.
    void dropFront(int n);
    // Keeps the first n bytes (n at most size()).
    void truncate(int n)
    {
        if (n >= 0 && n < m_used)
            m_used = n;
    }

    int size() const { return m_used; }
    uint32_t capacity() const { return m_capacity; }
    uint8_t* data() const { return m_data; }
    uint8_t byteAt(int i) const { return m_data ? m_data[i] : 0; }

private:
    void freeSuperseded();

    uint8_t* m_data = nullptr;
    std::vector<uint8_t*> m_superseded;
    uint32_t m_capacity = 0;
    uint32_t m_reported = 0;
    int m_used = 0;
};

// One owned byte block.
class SPDataBuffer {
public:
    SPDataBuffer() = default;
    ~SPDataBuffer() { release(); }
    SPDataBuffer(const SPDataBuffer&) = delete;
    SPDataBuffer& operator=(const SPDataBuffer&) = delete;

    void release();
    int allocate(int n);
    // Copies n bytes in; allocates n bytes when there is no block yet; 6 when
    // n exceeds the block.
    int assign(const uint8_t* data, int n);

    uint8_t* data() const { return m_data; }
    int length() const { return m_length; }

private:
    uint8_t* m_data = nullptr;
    int m_length = 0;
};

// Owned copies of byte ranges, freed together by clear() or the destructor.
class OwnedBufferList {
public:
    OwnedBufferList() = default;
    ~OwnedBufferList() { clear(); }
    OwnedBufferList(const OwnedBufferList&) = delete;
    OwnedBufferList& operator=(const OwnedBufferList&) = delete;

    // A new copy of n bytes, or null for null data, n <= 0 or no memory.
    uint8_t* pushCopy(const uint8_t* data, int n);
    // A new block of n bytes for the caller to fill, or null for n <= 0 or
    // no memory.
    uint8_t* pushBlock(int n);
    void clear();
    size_t count() const { return m_blocks.size(); }

private:
    std::vector<uint8_t*> m_blocks;
};

// Copies of byte ranges packed into a few large blocks, freed together by
// clear(): many small copies cost their bytes, not an allocation each.
class PackedCopies {
public:
    PackedCopies() = default;
    PackedCopies(const PackedCopies&) = delete;
    PackedCopies& operator=(const PackedCopies&) = delete;

    // A copy of n bytes that stays put until clear(); null for null data,
    // n <= 0 or no memory.
    uint8_t* pushCopy(const uint8_t* data, size_t n);
    void clear();

private:
    static constexpr size_t kBlock = 64 << 10;
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Block> m_blocks;
};

} // namespace StreamParser
} // namespace Zolva
