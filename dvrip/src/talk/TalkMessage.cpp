#include "dvrip/src/talk/TalkMessage.h"

#include <cstring>

#include "dvrip/src/core/DvripHeader.h"

namespace Zolva {
namespace DVRIP {

Memory::CPacket makeTalkAudioMessage(int value, const Memory::CPacket& audio)
{
    const size_t length = audio.size();
    Memory::CPacket message(kDvripHeaderSize + length);
    if (!message.valid())
        return message;
    uint8_t* bytes = message.getBuffer();
    std::memset(bytes, 0, kDvripHeaderSize);
    bytes[kHdrCmd] = kCmdTalkData;
    writeLE32(bytes + kHdrExtLen, static_cast<uint32_t>(length));
    bytes[8] = static_cast<uint8_t>(value);
    if (length > 0)
        std::memcpy(bytes + kDvripHeaderSize, audio.getBuffer(), length);
    return message;
}

}  // namespace DVRIP
}  // namespace Zolva
