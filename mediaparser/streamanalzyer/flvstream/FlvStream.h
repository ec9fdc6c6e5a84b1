// CFlvStream: walks the tags of an FLV stream and delivers one frame record
// per audio or video tag. AVC video goes out as Annex B (start codes for the
// length prefixes, the stored parameter sets in front of key frames that
// lack their own), raw AAC as ADTS frames; Sorenson H.263, MPEG-4 and other
// audio go out as the tag carries them. Script tags and AAC sequence headers
// are read but not delivered; an AVC sequence header goes out as an empty
// video record.
//
// Frames point into the logic data, or, for AVC and AAC, into copies the
// reader owns until its next ParseData. Keeps the parameter sets of the last
// AVC sequence header and the last AudioSpecificConfig, which the FLV file
// analyzer reads to rebuild frames the same way. Owns its video parser.
#pragma once

#include <memory>

#include "mediaparser/esparse/ESParser.h"
#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CFlvStream : public CStreamParseBase, public CFrameHelper {
public:
    CFlvStream();
    ~CFlvStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 18; }

    // Start code 00 00 00 01 and the first SPS / PPS of the last AVC
    // sequence header; empty before the first one.
    const SPGrowBuffer& storedSPS() const { return m_sps; }
    const SPGrowBuffer& storedPPS() const { return m_pps; }
    // The first two bytes of the last AudioSpecificConfig (object type,
    // sampling index, channel configuration), big-endian; 0 before one.
    uint16_t aacConfig() const { return uint16_t(m_aacConfig[0] << 8 | m_aacConfig[1]); }

protected:
    // A word whose top byte is an audio or video tag type and whose data
    // size is not 0; remembers the tag type.
    bool IsFrameHeader(uint32_t window) override;
    // Describes the tag at pos; false while it is not wholly in the window.
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    // valid 2 when the previous-tag-size field behind the tag disagrees.
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override;
    // Tags have no companion record.
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    void readVideoTag(uint8_t* tagData, int dataSize, SP_FRAME_INFO* info);
    void readAudioTag(uint8_t* tagData, int dataSize, SP_FRAME_INFO* info);
    void readAvcSequenceHeader(const uint8_t* record, int length);
    void buildAvcFrame(const uint8_t* units, int length, SP_FRAME_INFO* info);

    std::unique_ptr<CESParser> m_parser;
    SPGrowBuffer m_sps;
    SPGrowBuffer m_pps;
    // AVC and AAC frames of the current call.
    OwnedBufferList m_copies;
    uint8_t m_avcPacketType = 0;
    uint8_t m_aacConfig[2] = {0, 0};
};

} // namespace StreamParser
} // namespace Zolva
