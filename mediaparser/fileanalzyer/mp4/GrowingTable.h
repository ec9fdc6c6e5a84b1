// CGrowingTable: a table of up to a fixed number of entries whose memory
// is taken block by block as entries are written, and whose entries never
// move once written. A file's tables may claim far more entries than the
// file really yields: only what is walked costs memory.
//
// One writer appends in order (grow); readers on other threads may read
// entries the writer has published to them through an acquire/release
// pair of their own (the block list is sized once by reset and never
// reallocated afterwards).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Zolva {
namespace StreamParser {

template <class T>
class CGrowingTable {
public:
    static constexpr int kBlockShift = 14;
    static constexpr uint64_t kBlockEntries = uint64_t(1) << kBlockShift;

    // Room for `capacity` entries, none allocated yet; false (and no room)
    // when even the block list cannot be had.
    bool reset(uint64_t capacity)
    {
        m_blocks.clear();
        m_capacity = 0;
        try {
            m_blocks.resize(size_t((capacity + kBlockEntries - 1) >> kBlockShift));
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_capacity = capacity;
        return true;
    }

    uint64_t capacity() const { return m_capacity; }

    // Entry i for writing, its block allocated (zeroed) on first use; null
    // beyond the capacity or when memory runs out.
    T* grow(uint64_t i)
    {
        if (i >= m_capacity)
            return nullptr;
        std::unique_ptr<T[]>& block = m_blocks[size_t(i >> kBlockShift)];
        if (!block)
            block.reset(new (std::nothrow) T[kBlockEntries]());
        return block ? &block[size_t(i & (kBlockEntries - 1))] : nullptr;
    }

    // Entry i when its block exists, else null.
    T* find(uint64_t i)
    {
        return const_cast<T*>(static_cast<const CGrowingTable*>(this)->find(i));
    }
    const T* find(uint64_t i) const
    {
        if (i >= m_capacity)
            return nullptr;
        const std::unique_ptr<T[]>& block = m_blocks[size_t(i >> kBlockShift)];
        return block ? &block[size_t(i & (kBlockEntries - 1))] : nullptr;
    }

    // Bytes the allocated blocks take.
    uint64_t allocatedBytes() const
    {
        uint64_t n = 0;
        for (const auto& b : m_blocks)
            n += b ? kBlockEntries * sizeof(T) : 0;
        return n;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    uint64_t m_capacity = 0;
};

} // namespace StreamParser
} // namespace Zolva
