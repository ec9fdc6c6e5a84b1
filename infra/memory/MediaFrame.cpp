#include "infra/memory/MediaFrame.h"

#include <cstring>

namespace Zolva {
namespace Stream {

CMediaFrame::CMediaFrame(size_t size) : CPacket(size, MediaFrameInfo::size)
{
    uint8_t* info = getExtBuffer();
    if (info == nullptr)
        return;
    std::memset(info, 0, MediaFrameInfo::size);
    info[1] = 1;
    info[2] = 1;
    const uint32_t n = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i)
        info[MediaFrameInfo::dataSize + i] = static_cast<uint8_t>(n >> (8 * i));
}

int8_t CMediaFrame::getInfoByte3() const
{
    const uint8_t* info = getExtBuffer();
    return info != nullptr ? static_cast<int8_t>(info[MediaFrameInfo::frameType]) : 0;
}

} // namespace Stream
} // namespace Zolva
