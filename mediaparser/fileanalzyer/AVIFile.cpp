#include "mediaparser/fileanalzyer/AVIFile.h"

#include <cstring>
#include <new>

#include "mediaparser/streamanalzyer/avistream/AVIStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kAAC = 26;
constexpr int kChunkHeader = 8;

} // namespace

CAVIFile::CAVIFile() : CFileParseBase(new (std::nothrow) CAVIStream()) {}

int CAVIFile::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (!info)
        return kSPBadParam;
    if (info->valid != 0)
        return kSPOk;
    // Only a header the reader put in front (its body is then a copy, not
    // the bytes behind the chunk header): the first bytes of a raw chunk
    // are none.
    if (info->frametype == 2 && info->encodetype == kAAC && info->bodyptr && info->frameptr &&
        info->bodyptr != info->frameptr + kChunkHeader &&
        info->framebodylen > kAdtsHeader && info->bodyptr[0] == 0xFF && (info->bodyptr[1] & 0xF0) == 0xF0) {
        CSPAutoMutexLock guard(frameLock());
        if (!m_haveAdts) {
            std::memcpy(m_adts, info->bodyptr, kAdtsHeader);
            m_haveAdts = true;
        }
    }
    FrameIndexEntry entry{};
    return indexFrame(info, ex, &entry);
}

int CAVIFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    CSPAutoMutexLock guard(frameLock());
    const int r = loadFrame(entry, frame, ex);
    if (r != kSPOk)
        return r;
    const int32_t body = frame->framebodylen;
    // A frame whose body lies inside the bytes read is a chunk as stored;
    // only the reader's ADTS frames (their header counted, not stored)
    // reach beyond it.
    if (frame->bodyptr)
        return kSPOk;
    if (frame->encodetype != kAAC || !m_haveAdts || body < kAdtsHeader) {
        // As the base read: no body beyond the bytes read.
        dropCopies();
        frame->frameptr = nullptr;
        return kSPBadParam;
    }
    // The indexed body counts the header the reader put in front; the file
    // holds only the chunk's bytes, read here from the body offset. The
    // frame stays the chunk as read.
    uint8_t* block = keepBlock(body);
    if (!block) {
        dropCopies();
        frame->frameptr = nullptr;
        return kSPNoMemory;
    }
    std::memcpy(block, m_adts, kAdtsHeader);
    block[3] = uint8_t((block[3] & 0xFC) | ((body >> 11) & 0x03));
    block[4] = uint8_t(body >> 3);
    block[5] = uint8_t((block[5] & 0x1F) | ((body & 0x07) << 5));
    const int64_t raw = body - kAdtsHeader;
    if (raw > 0 && readFileAt(entry->bodyOffset, block + kAdtsHeader, raw) != raw) {
        dropCopies();
        frame->frameptr = nullptr;
        return kSPReadFailed;
    }
    frame->bodyptr = block;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
