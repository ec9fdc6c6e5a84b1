// PacketInternal: the record behind a packet handle. The record lives inside
// the memory it describes and frees that memory itself (`destroy`), so it
// has no public destructor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace Memory {

class PacketInternal {
public:
    virtual void destroy() = 0;
    virtual void addRef() = 0;
    // Destroys the record with the last reference.
    virtual void release() = 0;
    virtual size_t putBuffer(const void* src, size_t count) = 0;
    virtual uint8_t* getBuffer() = 0;
    virtual size_t getSize() = 0;
    virtual bool resize(size_t size) = 0;
    virtual size_t capacity() = 0;
    virtual uint8_t* getExtBuffer() = 0;
    virtual size_t getExtSize() = 0;

protected:
    PacketInternal() = default;
    ~PacketInternal() = default;
};

// The record this system creates: placed at the end of the allocation it
// describes (policies 1 and 2: data, extension, record in one run; policy 3:
// the data in a run of the pool, extension and record in one heap block).
class OldPacketInternal final : public PacketInternal {
public:
    // Null on failure (message printed).
    static PacketInternal* create(size_t size, size_t extSize);

    void destroy() override;
    void addRef() override;
    void release() override;
    size_t putBuffer(const void* src, size_t count) override;
    uint8_t* getBuffer() override { return m_buffer; }
    size_t getSize() override { return m_size; }
    bool resize(size_t size) override;
    size_t capacity() override { return m_capacity; }
    uint8_t* getExtBuffer() override { return m_extSize != 0 ? m_ext : nullptr; }
    size_t getExtSize() override { return m_extSize; }

    int32_t refCount() const;

private:
    OldPacketInternal(uint8_t* buffer, uint32_t size, uint32_t capacity, uint8_t* ext,
                      uint8_t extSize);
    ~OldPacketInternal() = default;

    int32_t m_refCount = 1;
    uint8_t* m_buffer;
    uint32_t m_size;
    uint32_t m_capacity;
    uint8_t* m_ext;
    uint8_t m_extSize;
    // Reserved for records that wrap memory they do not own; always clear
    // in this system.
    bool m_foreignBuffer = false;
    int32_t m_ownerKind = 0;
    void* m_owner = nullptr;
};

} // namespace Memory
} // namespace Zolva
