#include "infra/memory/Packet.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "infra/infra3/PrintLog.h"
#include "infra/memory/Atomic.h"
#include "infra/memory/PacketInternal.h"
#include "infra/memory/PacketManagerInternal.h"

#define MEM_LOG(level, format, ...)                                                          \
    ::Zolva::Infra::printLogAt((level), "Unknown", __FILE__, __PRETTY_FUNCTION__, __LINE__,  \
                               "Unknown", format __VA_OPT__(, ) __VA_ARGS__)

namespace Zolva {
namespace Memory {

namespace {
constexpr size_t kMaxExtSize = 255;
}

OldPacketInternal::OldPacketInternal(uint8_t* buffer, uint32_t size, uint32_t capacity,
                                     uint8_t* ext, uint8_t extSize)
    : m_buffer(buffer), m_size(size), m_capacity(capacity), m_ext(ext), m_extSize(extSize)
{
}

PacketInternal* OldPacketInternal::create(size_t size, size_t extSize)
{
    PacketManagerInternal* manager = PacketManagerInternal::instance();
    const int32_t policy = manager->getPolicy();
    const size_t recordSize = sizeof(OldPacketInternal);
    // The record sits at the end of the rounded block, so the rounding must
    // also keep it aligned for its own members.
    const size_t alignment = std::max(manager->getAlignment(), alignof(OldPacketInternal));
    auto align = [alignment](size_t x) { return (x + alignment - 1) & ~(alignment - 1); };

    // The record keeps sizes in 32 bits and the extension size in one byte:
    // larger requests fail instead of getting a truncated area.
    if (extSize > kMaxExtSize) {
        MEM_LOG(Infra::printLevelError,
                "PacketInternal::create(): ext size(%zu) over %zu, need size(%zu)\n", extSize,
                kMaxExtSize, size);
        return nullptr;
    }

    if (policy == CPacketManager::policySystem || policy == CPacketManager::policyPool) {
        uint8_t* memory = nullptr;
        size_t total = 0;
        size_t extBlock = align(extSize + recordSize);
        if (size < PacketManagerInternal::kMaxRequest) {
            total = align(size) + extBlock;
            memory = static_cast<uint8_t*>(manager->Malloc(total));
        }
        if (memory == nullptr) {
            MEM_LOG(Infra::printLevelInfo,
                    "PacketInternal::create(): NO enough, need size(%zu) ext(%zu)\n", size,
                    extSize);
            return nullptr;
        }
        const size_t capacity = total - extBlock;
        return new (memory + total - recordSize)
            OldPacketInternal(memory, static_cast<uint32_t>(size),
                              static_cast<uint32_t>(capacity), memory + capacity,
                              static_cast<uint8_t>(extSize));
    }

    if (policy == CPacketManager::policyPoolData) {
        uint8_t* data = nullptr;
        size_t capacity = 0;
        if (size != 0) {
            capacity = size;
            if (size < PacketManagerInternal::kMaxRequest)
                data = static_cast<uint8_t*>(manager->Malloc(capacity));
            if (data == nullptr) {
                MEM_LOG(Infra::printLevelInfo,
                        "PacketInternal::create(): 2 NO enough, need size(%zu) ext(%zu)\n", size,
                        extSize);
                return nullptr;
            }
        }
        const size_t heapSize = align(extSize + recordSize);
        uint8_t* block = static_cast<uint8_t*>(std::malloc(heapSize));
        if (block == nullptr) {
            manager->Free(data);
            MEM_LOG(Infra::printLevelError,
                    "[%s:%d] tid:%d, PacketInternal::create(): malloc failured! size(%zu)\n",
                    __FILE__, __LINE__, Infra::printThreadId(), heapSize);
            return nullptr;
        }
        return new (block + heapSize - recordSize)
            OldPacketInternal(data, static_cast<uint32_t>(size), static_cast<uint32_t>(capacity),
                              block, static_cast<uint8_t>(extSize));
    }

    MEM_LOG(Infra::printLevelDebug, "tracepoint:\n");
    return nullptr;
}

void OldPacketInternal::destroy()
{
    PacketManagerInternal* manager = PacketManagerInternal::instance();
    uint8_t* buffer = m_buffer;
    uint8_t* ext = m_ext;
    this->~OldPacketInternal();
    manager->Free(buffer);
    if (manager->getPolicy() == CPacketManager::policyPoolData)
        std::free(ext);
}

void OldPacketInternal::addRef()
{
    atomicIncrement(&m_refCount);
}

void OldPacketInternal::release()
{
    if (atomicDecrement(&m_refCount) == 0)
        destroy();
}

int32_t OldPacketInternal::refCount() const
{
    return __atomic_load_n(&m_refCount, __ATOMIC_RELAXED);
}

size_t OldPacketInternal::putBuffer(const void* src, size_t count)
{
    const size_t n = std::min<size_t>(count, m_capacity - m_size);
    if (n != 0) {
        PacketManagerInternal::instance()->Memcpy(m_buffer + m_size, src, n);
        m_size += static_cast<uint32_t>(n);
    }
    return n;
}

bool OldPacketInternal::resize(size_t size)
{
    if (size > m_capacity)
        return false;
    m_size = static_cast<uint32_t>(size);
    return true;
}

CPacket::CPacket() : m_internal(nullptr) {}

CPacket::CPacket(size_t size, size_t extSize)
    : m_internal(OldPacketInternal::create(size, extSize))
{
}

CPacket::CPacket(const CPacket& other) : m_internal(other.m_internal)
{
    if (m_internal != nullptr)
        m_internal->addRef();
}

CPacket& CPacket::operator=(const CPacket& other)
{
    if (m_internal == other.m_internal)
        return *this;
    if (m_internal != nullptr)
        m_internal->release();
    m_internal = other.m_internal;
    if (m_internal != nullptr)
        m_internal->addRef();
    return *this;
}

CPacket::~CPacket()
{
    if (m_internal != nullptr)
        m_internal->release();
}

size_t CPacket::size() const
{
    return m_internal != nullptr ? m_internal->getSize() : 0;
}

size_t CPacket::putBuffer(const void* src, size_t count)
{
    return m_internal != nullptr ? m_internal->putBuffer(src, count) : 0;
}

uint8_t* CPacket::getBuffer() const
{
    return m_internal != nullptr ? m_internal->getBuffer() : nullptr;
}

bool CPacket::resize(size_t size)
{
    return m_internal != nullptr && m_internal->resize(size);
}

size_t CPacket::capacity() const
{
    return m_internal != nullptr ? m_internal->capacity() : 0;
}

uint8_t* CPacket::getExtBuffer() const
{
    return m_internal != nullptr ? m_internal->getExtBuffer() : nullptr;
}

size_t CPacket::getExtSize() const
{
    return m_internal != nullptr ? m_internal->getExtSize() : 0;
}

} // namespace Memory
} // namespace Zolva
