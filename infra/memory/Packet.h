// CPacket: the system's byte buffer. A packet is a handle to a
// reference-counted record whose memory comes from the packet memory
// manager; copying a packet shares the bytes. Each packet has a data area
// (current size, fixed capacity) and an optional extension area of at most
// 255 bytes for attributes that travel with the data.
//
// Handles may be copied and dropped on different threads. The bytes and the
// size are not guarded: fill a packet on one thread before sharing it, and
// treat shared packets as read-only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace Memory {

class PacketInternal;

class CPacket {
public:
    // An empty packet: every operation answers 0, null or false.
    CPacket();
    // An empty packet when the memory cannot be had, when `size` reaches
    // 2^31 or when `extSize` exceeds 255.
    explicit CPacket(size_t size, size_t extSize = 0);
    CPacket(const CPacket& other);
    CPacket& operator=(const CPacket& other);
    virtual ~CPacket();

    size_t size() const;
    // Appends at the current size, clipped to the capacity; the bytes copied.
    size_t putBuffer(const void* src, size_t count);
    uint8_t* getBuffer() const;
    // False when `size` exceeds the capacity. Growing exposes bytes that
    // were never written.
    bool resize(size_t size);
    size_t capacity() const;
    // Null when the extension size is 0.
    uint8_t* getExtBuffer() const;
    size_t getExtSize() const;

    // True when the packet holds a record (its memory was supplied).
    bool valid() const { return m_internal != nullptr; }
    explicit operator bool() const { return m_internal != nullptr; }

private:
    PacketInternal* m_internal;
};

} // namespace Memory
} // namespace Zolva
