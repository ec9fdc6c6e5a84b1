// TPoolAllocator: a standard-library allocator that takes one fixed-size
// block at a time from a block pool shared by all allocators of the same
// node type, for containers that allocate single nodes at a high rate
// (std::list, std::map). Stateless: every instance is interchangeable.
//
// The allocator adds only the lock policy's (possibly empty) lock around the
// pool; the pool serialises its free list itself, and the container's owner
// serialises the container.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "infra/infra3/Assert.h"
#include "infra/infra3/MemPool.h"

namespace Zolva {
namespace Memory {

namespace Pool {

// Lock policy that locks nothing.
struct NullMutex {
    void lock() {}
    void unlock() {}
};

} // namespace Pool

// `NextSize` blocks are carved from the heap at a time; `MaxSize` is kept
// for the callers' spelling and does not limit the pool.
template <class T, class PoolType = Detail::CMemPool, class Mutex = Pool::NullMutex,
          unsigned NextSize = 64, unsigned MaxSize = 0>
class TPoolAllocator {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using is_always_equal = std::true_type;

    template <class U>
    struct rebind {
        using other = TPoolAllocator<U, PoolType, Mutex, NextSize, MaxSize>;
    };

    TPoolAllocator() noexcept = default;
    template <class U>
    TPoolAllocator(const TPoolAllocator<U, PoolType, Mutex, NextSize, MaxSize>&) noexcept
    {
    }

    // One node at a time: a container that asks for several at once cannot
    // use this allocator.
    T* allocate(size_type n)
    {
        ZOLVA_ASSERT(n == 1);
        void* block;
        {
            Lock lock;
            block = pool().allocate();
        }
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* p, size_type n)
    {
        ZOLVA_ASSERT(n == 1);
        Lock lock;
        pool().deallocate(p);
    }

    // The pool of this node type, created on first use. It lives until the
    // process ends: a static container destroyed after an exit-time pool
    // destruction would hand its nodes back to freed memory.
    static PoolType& pool()
    {
        static PoolType* s_pool = new PoolType(sizeof(T), NextSize);
        return *s_pool;
    }

private:
    struct Lock {
        Lock() { mutex().lock(); }
        ~Lock() { mutex().unlock(); }
        static Mutex& mutex()
        {
            static Mutex* s_mutex = new Mutex;
            return *s_mutex;
        }
    };
};

template <class T, class U, class P, class M, unsigned N, unsigned X>
inline bool operator==(const TPoolAllocator<T, P, M, N, X>&, const TPoolAllocator<U, P, M, N, X>&)
{
    return true;
}

template <class T, class U, class P, class M, unsigned N, unsigned X>
inline bool operator!=(const TPoolAllocator<T, P, M, N, X>&, const TPoolAllocator<U, P, M, N, X>&)
{
    return false;
}

} // namespace Memory
} // namespace Zolva
