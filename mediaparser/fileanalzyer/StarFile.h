// CStarFile: file analyzer of Star recordings. Indexes through the Star
// reader; a video frame read back is opened again by its inner format: a
// program stream's elementary payload or Liyuan units behind the stored
// frame, a private-stream block or a ZVAV frame re-read in place.
//
// Owns its own inner readers (the indexing reader's belong to the indexing
// thread). readFrame may run while indexing: what both touch is under
// frameLock().
#pragma once

#include <memory>

#include "mediaparser/fileanalzyer/FileParseBase.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CZVAVStream;
class CHikPrivateStream;
class CHikPsStream;

class CStarFile : public CFileParseBase, public IIndexCallBack {
public:
    CStarFile();
    ~CStarFile() override;

    // The base read, then the inner format of a video frame; the frame
    // data of program-stream and Liyuan frames lie in the payload buffer.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    // The base entry; the first program-stream frame is also run through a
    // demultiplexer of the file's own, reporting here.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    // What that demultiplexer reports goes into the saved record.
    int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    int onFileInfo(SP_FILE_INFO*) override { return 0; }

private:
    // Appends the stored frame and then what `inner` makes of it to the
    // payload buffer; the frame points at the buffer, the body behind the
    // stored bytes. False when memory runs out.
    bool frameWithPayload(SP_FRAME_INFO* frame, int streamType);

    SP_FRAME_INFO m_saved{};
    std::unique_ptr<CZVAVStream> m_zvav;
    std::unique_ptr<CHikPrivateStream> m_hikPrivate;
    std::unique_ptr<CHikPsStream> m_hikPs;
    SPGrowBuffer m_payload;
};

} // namespace StreamParser
} // namespace Zolva
