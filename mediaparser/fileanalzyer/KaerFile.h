// CKaerFile: file analyzer of Kaer recordings. Indexes through the Kaer
// reader; a frame read back holds the stored frame followed by the payload
// of its sub-packets, rebuilt inside the frame's bounds.
#pragma once

#include <mutex>

#include "mediaparser/fileanalzyer/FileParseBase.h"
#include "mediaparser/fileanalzyer/KaerReassembly.h"

namespace Zolva {
namespace StreamParser {

class CKaerFile : public CFileParseBase {
public:
    CKaerFile();
    // The base read (which fails on a short read), then the rebuild; frame
    // kinds other than video and audio come back without pointers.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;

private:
    // readFrame may run while indexing: the rebuild and the copies it
    // hands out are guarded.
    std::mutex m_lock;
    CKaerReassembly m_rebuild;
    OwnedBufferList m_copies;
};

} // namespace StreamParser
} // namespace Zolva
