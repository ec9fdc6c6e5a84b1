// Interlocked 32-bit count operations shared by the shared pointer, the
// packet records and the component objects. Each returns the new value.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Memory {

inline int32_t atomicIncrement(int32_t* count)
{
    return __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST);
}

inline int32_t atomicDecrement(int32_t* count)
{
    return __atomic_sub_fetch(count, 1, __ATOMIC_SEQ_CST);
}

} // namespace Memory
} // namespace Zolva
