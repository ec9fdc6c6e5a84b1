#include "dvrip/src/live/MediaDatagram.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/NetCore.h"
#include "infra/memory/MediaFrame.h"

namespace Zolva {
namespace DVRIP {

uint8_t mediaFrameSubType(const Memory::CPacket& frame)
{
    const uint8_t* info = frame.getExtBuffer();
    if (info == nullptr || frame.getExtSize() < Stream::MediaFrameInfo::size)
        return 0;
    return info[Stream::MediaFrameInfo::mediaKind] == 'V' ? info[Stream::MediaFrameInfo::videoSubType]
                                                            : info[Stream::MediaFrameInfo::otherSubType];
}

void fillMediaDatagramPrefix(uint8_t* prefix, int channel, uint8_t subType, MediaDatagramKind kind,
                             uint32_t pieceLength)
{
    std::memset(prefix, 0, kMediaDatagramPrefix);
    prefix[0] = static_cast<uint8_t>(channel);
    uint8_t* header = prefix + 8;
    header[kHdrCmd] = kCmdMediaPiece;
    writeLE32(header + kHdrExtLen, pieceLength);
    header[8] = static_cast<uint8_t>(channel);
    header[24] = subType == 0 ? 0 : static_cast<uint8_t>(subType + 4);
    header[26] = kind;
}

int sendMediaDatagrams(int fd, const sockaddr_in& to, int channel, uint8_t subType, MediaDatagramKind kind,
                       const uint8_t* data, size_t length)
{
    if (data == nullptr)
        return 0;
    uint8_t datagram[kMediaDatagramPrefix + kMediaDatagramPiece];
    int sent = 0;
    for (size_t pos = 0; pos < length; pos += kMediaDatagramPiece) {
        const size_t piece = std::min(kMediaDatagramPiece, length - pos);
        fillMediaDatagramPrefix(datagram, channel, subType, kind, static_cast<uint32_t>(piece));
        std::memcpy(datagram + kMediaDatagramPrefix, data + pos, piece);
        if (DvrNetUdpSend(fd, datagram, static_cast<uint32_t>(kMediaDatagramPrefix + piece), &to) > 0)
            ++sent;
    }
    return sent;
}

}  // namespace DVRIP
}  // namespace Zolva
