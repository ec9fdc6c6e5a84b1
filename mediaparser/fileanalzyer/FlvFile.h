// CFLVFile: file analyzer of FLV files. Indexes through the FLV stream
// reader (an entry's offset is its tag's start) and, to read a frame back,
// reads the tag again and rebuilds the bytes as the reader built them:
// H.264 units with start codes (the parameter sets of the last AVC sequence
// header in front of key frames without their own), raw AAC behind an ADTS
// header from the last AudioSpecificConfig, other frames as the tag holds
// them.
//
// The reader's parameter sets and audio configuration are copied under the
// analyzer's lock as each frame is indexed, so readFrame may run on another
// thread while indexing goes on; it rebuilds from the copies of the last
// ones seen.
#pragma once

#include <cstdint>
#include <vector>

#include "mediaparser/fileanalzyer/FileParseBase.h"

namespace Zolva {
namespace StreamParser {

class CFlvStream;

class CFLVFile : public CFileParseBase {
public:
    CFLVFile();

    // 0; 6 for a missing argument; the index list's codes; 13 without a
    // stream reader or for a tag above the size cap; 8 when not even the
    // tag header can be read. The frame's lengths are those of the bytes
    // rebuilt, which end where the file's bytes end.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    void rebuildAvc(const uint8_t* units, int length, bool key);

    CFlvStream* m_flv;
    // Guards the copies and the buffers handed out.
    CSPMutex m_lock;
    std::vector<uint8_t> m_sps;
    std::vector<uint8_t> m_pps;
    uint8_t m_aacConfig[2] = {0, 0};
    std::vector<uint8_t> m_read;
    std::vector<uint8_t> m_out;
};

} // namespace StreamParser
} // namespace Zolva
