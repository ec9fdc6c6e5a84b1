#include "streampackage/tool/SGBuffer.h"

#include <cstring>
#include <new>

#include "streampackage/tool/Package.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// No frame of any container comes near this; a request beyond it is a bug
// or bad input, not a reason to exhaust memory.
constexpr size_t kMaxCapacity = size_t(1) << 31;

}  // namespace

CSGBuffer::~CSGBuffer()
{
    delete[] m_data;
}

int CSGBuffer::Reserve(size_t n)
{
    m_used = 0;
    m_capacity = 0;
    delete[] m_data;
    m_data = nullptr;
    if (n > kMaxCapacity) {
        return kSGNoMemory;
    }
    m_data = new (std::nothrow) uint8_t[n]();
    if (!m_data) {
        return kSGNoMemory;
    }
    // Only a buffer that holds bytes has room: a writer that sizes its work
    // by Capacity() must never be told of room that is not there.
    m_capacity = n;
    return kSGOk;
}

int CSGBuffer::Append(const uint8_t* bytes, size_t n)
{
    if (!bytes) {
        return kSGNullArg;
    }
    if (!m_data || n > m_capacity - m_used) {
        return kSGNoMemory;
    }
    if (n) {
        std::memcpy(m_data + m_used, bytes, n);
    }
    m_used += n;
    return kSGOk;
}

int CSGBuffer::Grow()
{
    if (m_capacity == 0) {
        return Reserve(16384);
    }
    size_t next = m_capacity > 256000 ? m_capacity + 65536 : m_capacity * 2;
    if (next > kMaxCapacity) {
        return kSGNoMemory;
    }
    uint8_t* bigger = new (std::nothrow) uint8_t[next];
    if (!bigger) {
        delete[] m_data;
        m_data = nullptr;
        m_used = 0;
        return kSGNoMemory;
    }
    if (m_data && m_used) {
        std::memcpy(bigger, m_data, m_used);
    }
    delete[] m_data;
    m_data = bigger;
    m_capacity = next;
    return kSGOk;
}

int CSGBuffer::Write(const uint8_t* bytes, size_t n)
{
    if (!bytes) {
        return kSGNullArg;
    }
    if (n == 0) {
        return kSGOk;
    }
    if (n > kMaxCapacity) {
        return kSGNoMemory;
    }
    while (Append(bytes, n) != kSGOk) {
        if (Grow() != kSGOk) {
            return kSGNoMemory;
        }
    }
    return kSGOk;
}

}  // namespace StreamPackage
}  // namespace Zolva
