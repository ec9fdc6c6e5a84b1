#include "mediaparser/fileanalzyer/ZVOldFile.h"

#include <new>

#include "mediaparser/streamanalzyer/zvoldstream/ZVOldStream.h"

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int32_t kHBStreamType = 5;

} // namespace

CZVOldFile::CZVOldFile() : CZVOldFile(new (std::nothrow) CZVOldStream()) {}

CZVOldFile::CZVOldFile(CZVOldStream* reader) : CFileParseBase(reader), m_old(reader) {}

int CZVOldFile::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (!info)
        return kSPBadParam;
    if (info->streamtype == kHBStreamType) {
        stop();
        return kSPOk;
    }
    const SPFramePositions* at = m_old && m_old->GetStreamType() == 0 ? m_old->deliveringPositions() : nullptr;
    if (!at)
        return CFileParseBase::OnFrame(info, ex);
    // The reader's own frames are not counted into the statistics; their
    // positions, like every other, are made absolute in the file.
    FrameIndexEntry entry{at->bodyStart + rangeStart(), at->frameStart + rangeStart(), 0};
    return addEntry(&entry, info, ex);
}

} // namespace StreamParser
} // namespace Zolva
