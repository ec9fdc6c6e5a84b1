#include "mediaparser/fileanalzyer/ZVPSFile.h"

#include <new>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"

namespace Zolva {
namespace StreamParser {

CZVPSFile::CZVPSFile() : CZVPSFile(new (std::nothrow) CZVPSStream()) {}

CZVPSFile::CZVPSFile(CZVPSStream* reader) : CFileParseBase(reader), m_zvps(reader) {}

int CZVPSFile::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    // Only this thread adds entries, each at the next index number: the
    // length goes in at that slot before the entry can be read back.
    {
        CSPAutoMutexLock guard(frameLock());
        m_packLengths.push_back(m_zvps ? m_zvps->deliveredPackLength() : 0);
    }
    FrameIndexEntry entry{};
    const int r = indexFrame(info, ex, &entry);
    if (r != kSPOk) {
        CSPAutoMutexLock guard(frameLock());
        m_packLengths.pop_back();
    }
    return r;
}

int CZVPSFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    CSPAutoMutexLock guard(frameLock());
    int32_t pack = 0;
    if (entry && entry->indexNumber >= 0 && size_t(entry->indexNumber) < m_packLengths.size())
        pack = m_packLengths[size_t(entry->indexNumber)];
    const int r = loadFrame(entry, frame, ex, pack);
    if (r != kSPOk)
        return r;
    m_buffer.reset();
    gatherPesPayload(frame->frametype, frame->frameptr, pack > 0 ? pack : frame->framedatalen);
    uint8_t* copy = keepCopy(m_buffer.data(), m_buffer.size());
    frame->frameptr = copy;
    frame->bodyptr = copy;
    frame->framedatalen = copy ? m_buffer.size() : 0;
    frame->framebodylen = frame->framedatalen;
    m_buffer.reset();
    return kSPOk;
}

int CZVPSFile::gatherPesPayload(int32_t frameType, const uint8_t* bytes, int length)
{
    const uint32_t wanted = frameType == 1 ? 0x1E0u : frameType == 2 ? 0x1C0u : 0u;
    if (!wanted || !bytes)
        return 0;
    int p = 0;
    while (p + 4 <= length) {
        if (readBE32(bytes + p) != wanted) {
            ++p;
            continue;
        }
        PESRange payload;
        const int total = getPESPayload(bytes + p, length - p, payload);
        if (total <= length - p && payload.data && payload.length > 0) {
            m_buffer.append(payload.data, payload.length, false);
            // A payload's bytes are no packets of their own.
            p += total;
            continue;
        }
        p += 4;
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
