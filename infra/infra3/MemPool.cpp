#include "infra/infra3/MemPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Memory {
namespace Detail {

namespace {

// A chunk: this header, then the blocks.
struct Chunk {
    unsigned char* firstBlock;
    Chunk* next;
};

// A free block's first bytes link to the next free block. Blocks need not
// be aligned for a pointer (their size is the caller's), hence memcpy.
void* nextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void setNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof next);
}

} // namespace

struct CMemPool::Internal {
    Chunk* chunks = nullptr;
    size_t blockSize = 0;
    size_t blocksPerChunk = 0;
    void* freeList = nullptr;
    Infra::CMutex lock;
};

CMemPool::CMemPool(unsigned int blockSize, unsigned int blocksPerChunk) : m_internal(new Internal)
{
    m_internal->blockSize = blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
    m_internal->blocksPerChunk = blocksPerChunk;
}

CMemPool::~CMemPool()
{
    Chunk* c = m_internal->chunks;
    while (c) {
        Chunk* next = c->next;
        std::free(c);
        c = next;
    }
    delete m_internal;
}

void* CMemPool::allocate()
{
    Infra::CGuard guard(m_internal->lock);
    if (!m_internal->freeList) {
        size_t n = m_internal->blocksPerChunk;
        // Sizes are 32-bit in this pool: a chunk that needs more is refused
        // rather than carved from a short allocation.
        uint32_t blocksBytes;
        if (n == 0 || __builtin_mul_overflow(uint32_t(m_internal->blockSize), uint32_t(n),
                                             &blocksBytes)) {
            return nullptr;
        }
        size_t bytes = size_t(blocksBytes) + sizeof(Chunk);
        Chunk* chunk = static_cast<Chunk*>(std::malloc(bytes));
        if (!chunk) return nullptr;
        chunk->firstBlock = reinterpret_cast<unsigned char*>(chunk + 1);
        chunk->next = m_internal->chunks;
        m_internal->chunks = chunk;
        // Thread the blocks in address order; the last one ends the list.
        unsigned char* block = chunk->firstBlock;
        for (size_t i = 0; i + 1 < n; ++i, block += m_internal->blockSize) {
            setNext(block, block + m_internal->blockSize);
        }
        setNext(block, nullptr);
        m_internal->freeList = chunk->firstBlock;
    }
    void* block = m_internal->freeList;
    m_internal->freeList = nextOf(block);
    return block;
}

void CMemPool::deallocate(void* block)
{
    if (!block) return;
    Infra::CGuard guard(m_internal->lock);
    setNext(block, m_internal->freeList);
    m_internal->freeList = block;
}

} // namespace Detail
} // namespace Memory
} // namespace Zolva
