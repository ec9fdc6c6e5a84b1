// CSGBuffer: the growable byte buffer in which a writer builds each frame.
// Owns its bytes; the data pointer changes when it grows. It never shrinks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

class CSGBuffer
{
public:
    CSGBuffer() = default;
    ~CSGBuffer();
    CSGBuffer(const CSGBuffer&) = delete;
    CSGBuffer& operator=(const CSGBuffer&) = delete;

    // Drops the contents and allocates `n` zeroed bytes; 4 when that fails
    // (the buffer then holds no data).
    int Reserve(size_t n);
    // Copies behind the used bytes: 6 for null bytes, 4 when they do not fit.
    int Append(const uint8_t* bytes, size_t n);
    // Doubles the capacity, or adds 64 KiB above 256000 bytes; 16384 when empty.
    int Grow();
    // Append, growing as needed; 6 for null bytes, 4 when memory runs out.
    int Write(const uint8_t* bytes, size_t n);
    void Clear() { m_used = 0; }

    uint8_t* Data() const { return m_data; }
    size_t Length() const { return m_used; }
    size_t Capacity() const { return m_capacity; }

private:
    uint8_t* m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
};

}  // namespace StreamPackage
}  // namespace Zolva
