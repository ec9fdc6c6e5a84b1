// CABuffer: growable byte buffer in which the dispatcher hands every
// message to the command handlers. Grows in steps of `Step` bytes, always
// at least one step above what is needed. Not locked.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

class CABuffer {
public:
    CABuffer();
    virtual ~CABuffer();

    CABuffer(const CABuffer&) = delete;
    CABuffer& operator=(const CABuffer&) = delete;

    // Frees the storage; Len and Size 0.
    void clear();
    // Data given: the bytes appended (length), or -1 when the storage
    // cannot grow (unchanged). No data: only on an empty buffer, which gets
    // exactly length bytes of storage (0), else -1. Length 0: 0.
    int append(const void* data, uint32_t length);
    // 1 frees the storage; any other value only empties the buffer.
    void reset(int flag);

    uint8_t* data() const { return Buf; }
    uint32_t length() const { return Len; }
    uint32_t size() const { return Size; }

private:
    uint8_t* Buf;
    uint32_t Len;
    uint32_t Size;
    uint32_t Step;
};

// The process-wide reply buffer of the DVRIP command handlers: a query
// empties it, appends its reply and sends the whole content. Used on the
// DVRIP service thread only, like the handlers.
CABuffer& sharedReplyBuffer();

}  // namespace DVRIP
}  // namespace Zolva
