#include "mediaparser/fileanalzyer/KaerFile.h"

#include <new>

#include "mediaparser/streamanalzyer/company/KaerStream.h"

namespace Zolva {
namespace StreamParser {

CKaerFile::CKaerFile() : CFileParseBase(new (std::nothrow) CKaerStream()) {}

int CKaerFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_copies.clear();
    const int r = CFileParseBase::readFrame(entry, frame, ex);
    if (r != kSPOk)
        return r;
    const int stored = frame->framedatalen;
    int rebuilt = kSPBadParam;
    if (frame->frametype == 1)
        rebuilt = m_rebuild.reassembleVideo(frame->frameptr, stored, frame);
    else if (frame->frametype == 2)
        rebuilt = m_rebuild.reassembleAudio(frame->frameptr, stored, frame);
    if (rebuilt != kSPOk) {
        frame->frameptr = nullptr;
        frame->bodyptr = nullptr;
        return kSPOk;
    }
    return m_rebuild.takeFrame(m_copies, stored, *frame) ? kSPOk : kSPNoMemory;
}

} // namespace StreamParser
} // namespace Zolva
