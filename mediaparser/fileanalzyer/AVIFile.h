// CAVIFile: file analyzer of AVI files. Indexes through the AVI reader,
// which puts an ADTS header in front of every AAC frame; the first such
// header is kept, so that an AAC frame read back from the file, which holds
// only the raw chunk, comes back as a complete ADTS frame again.
#pragma once

#include <cstdint>

#include "mediaparser/fileanalzyer/FileParseBase.h"

namespace Zolva {
namespace StreamParser {

class CAVIFile : public CFileParseBase {
public:
    CAVIFile();
    // Frames the reader marks invalid are not indexed; the first AAC frame
    // to which the reader gave an ADTS header gives the header kept for
    // reading.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // The base read; such an AAC frame (at least a header long) gets its
    // body rebuilt: the kept header with this frame's length, then the
    // chunk's bytes. Chunks as stored come back as they are.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;

private:
    static constexpr int kAdtsHeader = 7;

    // Under frameLock(): readFrame may run while indexing.
    uint8_t m_adts[kAdtsHeader] = {};
    bool m_haveAdts = false;
};

} // namespace StreamParser
} // namespace Zolva
