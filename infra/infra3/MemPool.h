// CMemPool: fixed-size memory blocks carved from chunks of the heap. Blocks
// go back to the pool, never to the heap, until the pool is destroyed.
// Any thread may use a pool; every operation takes its lock.
#pragma once

namespace Zolva {
namespace Memory {
namespace Detail {

class CMemPool {
public:
    // A block size below the size of a pointer is raised to it.
    CMemPool(unsigned int blockSize, unsigned int blocksPerChunk);
    ~CMemPool();
    CMemPool(const CMemPool&) = delete;
    CMemPool& operator=(const CMemPool&) = delete;

    // Null when the heap refuses a new chunk or its size would overflow.
    void* allocate();
    // The block freed last is handed out first.
    void deallocate(void* block);

private:
    struct Internal;
    Internal* m_internal;
};

} // namespace Detail
} // namespace Memory
} // namespace Zolva
