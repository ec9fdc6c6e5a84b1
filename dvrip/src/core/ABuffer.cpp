#include "dvrip/src/core/ABuffer.h"

#include <cstdlib>
#include <cstring>

namespace Zolva {
namespace DVRIP {

CABuffer::CABuffer() : Buf(nullptr), Len(0), Size(0), Step(32)
{
    clear();
}

CABuffer::~CABuffer()
{
    std::free(Buf);
}

void CABuffer::clear()
{
    std::free(Buf);
    Buf = nullptr;
    Len = 0;
    Size = 0;
    if (Step == 0)
        Step = 32;
}

int CABuffer::append(const void* data, uint32_t length)
{
    if (length == 0)
        return 0;
    if (data != nullptr) {
        uint64_t need = static_cast<uint64_t>(Len) + length;
        if (Size < need) {
            uint64_t newSize = (need / Step + 1) * Step;
            if (newSize > 0xFFFFFFFFu)
                return -1;
            uint8_t* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newSize)));
            if (grown == nullptr)
                return -1;
            if (Len > 0)
                std::memcpy(grown, Buf, Len);
            std::memcpy(grown + Len, data, length);
            std::free(Buf);
            Buf = grown;
            Size = static_cast<uint32_t>(newSize);
        } else {
            std::memcpy(Buf + Len, data, length);
        }
        Len += length;
        return static_cast<int>(length);
    }
    if (Buf != nullptr || Len != 0)
        return -1;
    Buf = static_cast<uint8_t*>(std::malloc(length));
    if (Buf == nullptr) {
        Size = 0;
        return -1;
    }
    Size = length;
    return 0;
}

void CABuffer::reset(int flag)
{
    if (flag == 1)
        clear();
    else
        Len = 0;
}

CABuffer& sharedReplyBuffer()
{
    // Never destroyed: the service thread may still answer while exit
    // handlers run.
    static CABuffer* buffer = new CABuffer;
    return *buffer;
}

}  // namespace DVRIP
}  // namespace Zolva
