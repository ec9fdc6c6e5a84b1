// CZVPSFile: file analyzer of the device family's ZVPS program streams.
// Indexes pack by pack through the ZVPS reader; a frame read back is the
// payload of the pack's PES packets of its kind (video 0xE0, audio 0xC0),
// gathered from the whole pack as the file holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "mediaparser/fileanalzyer/FileParseBase.h"

namespace Zolva {
namespace StreamParser {

class CZVPSStream;

class CZVPSFile : public CFileParseBase {
public:
    CZVPSFile();
    // The base entry, and the length of the pack behind it: the record's
    // frame length counts only the payload.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // Frame and body are the gathered payload (lengths 0 and null pointers
    // when the pack holds no packet of the frame's kind).
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    // Appends to the payload buffer the payload of every PES packet of the
    // kind (1 video, 2 audio; others gather nothing) that lies wholly in the
    // bytes, and goes on behind it; a packet that reaches beyond them, or
    // whose header leaves no payload, gives nothing. 0.
    int gatherPesPayload(int32_t frameType, const uint8_t* bytes, int length);

private:
    explicit CZVPSFile(CZVPSStream* reader);

    CZVPSStream* m_zvps;
    // By index number; under frameLock(), as readFrame may run while indexing.
    std::vector<int32_t> m_packLengths;
};

} // namespace StreamParser
} // namespace Zolva
