#include "mediaparser/fileanalzyer/KaerReassembly.h"

#include <cstring>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int kDataAt = 12;
// Bytes of the data that a marked video or an audio sub-packet leaves out.
constexpr int kSkipped = 4;

} // namespace

int CKaerReassembly::reassembleVideo(const uint8_t* frame, int length, SP_FRAME_INFO*)
{
    return reassemble(frame, length, true, m_firstVideo);
}

int CKaerReassembly::reassembleAudio(const uint8_t* frame, int length, SP_FRAME_INFO*)
{
    return reassemble(frame, length, false, m_firstAudio);
}

int CKaerReassembly::reassemble(const uint8_t* frame, int length, bool video, uint8_t& firstPacket)
{
    firstPacket = 0;
    if (!frame || length < 0)
        return kSPBadParam;
    // A failed append leaves a shorter payload; nothing is reported.
    m_buffer.append(frame, length, false);
    int i = 0;
    while (i < length) {
        if (length - i < kSubHeader)
            break;
        const uint8_t* sub = frame + i;
        std::memcpy(m_current, sub, kSubHeader);
        const int dataLength = readLE16(m_current + 10);
        if (!firstPacket) {
            firstPacket = 1;
            std::memcpy(m_previous, m_current, kSubHeader);
        } else if (differs16(m_current, m_previous)) {
            // The rest belongs to another frame.
            return kSPOk;
        }
        // The sub-packet's data must lie inside the frame; a marked one
        // shorter than the bytes it leaves out has none.
        if (dataLength > length - i - kDataAt)
            break;
        const bool skipHead = !video || (m_current[9] & 0x80);
        if (skipHead) {
            if (dataLength < kSkipped)
                break;
            m_buffer.append(sub + kDataAt + kSkipped, dataLength - kSkipped, false);
        } else {
            m_buffer.append(sub + kDataAt, dataLength, false);
        }
        i += dataLength + kDataAt;
    }
    std::memcpy(m_previous, m_current, kSubHeader);
    return kSPOk;
}

bool CKaerReassembly::takeFrame(OwnedBufferList& copies, int storedLength, SP_FRAME_INFO& info)
{
    const int size = m_buffer.size();
    uint8_t* copy = storedLength >= 0 && size >= storedLength ? copies.pushCopy(m_buffer.data(), size) : nullptr;
    m_buffer.reset();
    if (!copy)
        return false;
    info.frameptr = copy;
    info.framedatalen = storedLength;
    info.bodyptr = copy + storedLength;
    info.framebodylen = size - storedLength;
    return true;
}

} // namespace StreamParser
} // namespace Zolva
