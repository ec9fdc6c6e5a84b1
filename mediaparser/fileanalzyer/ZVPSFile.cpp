#include "mediaparser/fileanalzyer/ZVPSFile.h"

#include <algorithm>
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
    // The length is in place before the entry can be read back.
    size_t slot = 0;
    {
        CSPAutoMutexLock guard(frameLock());
        slot = m_packLengths.size();
        m_packLengths.push_back(m_zvps ? m_zvps->deliveredPackLength() : 0);
    }
    FrameIndexEntry entry{};
    const int r = indexFrame(info, ex, &entry);
    CSPAutoMutexLock guard(frameLock());
    if (r != kSPOk) {
        m_packLengths.resize(slot);
        return r;
    }
    if (entry.indexNumber >= 0 && size_t(entry.indexNumber) != slot) {
        const int32_t length = m_packLengths[slot];
        m_packLengths.resize(std::max(slot, size_t(entry.indexNumber) + 1), 0);
        m_packLengths[size_t(entry.indexNumber)] = length;
    }
    return kSPOk;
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
