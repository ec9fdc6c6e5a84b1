// CHikPrivateStream (stream type 144, "HIKPRIV"): the other vendor's private
// stream. An optional 40-byte file header ("IMKH" new style, "4HKH" or
// "4MSH" old style) describes the codings; then come groups, each a 48-byte
// group header and a counted run of blocks, each a 20-byte block header and
// its payload (a video picture, an audio frame or private data). One frame
// is delivered per audio or video block, once the whole group is present.
// Damage is skipped byte by byte.
//
// Records point into the logic data. One thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CHikPrivateStream : public CStreamParseBase, public CFrameHelper {
public:
    static constexpr int kFileHeaderSize = 40;
    static constexpr int kGroupHeaderSize = 48;
    static constexpr int kBlockHeaderSize = 20;

    CHikPrivateStream() = default;
    ~CHikPrivateStream() override = default;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    // End of input: the last group is delivered without the lookahead that
    // ParseData waits for.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 144; }

    // Re-reads one stored video block (optionally behind its group header)
    // into the record: the body becomes the block, header included. 0, or 6
    // when the marker or record is null, the frame is too short or no video
    // block.
    int parseBlock(const void* marker, SP_FRAME_INFO* info);

protected:
    bool IsFrameHeader(uint32_t) override { return false; }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t) override { return false; }
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    int walk(CLogicData* data, IFrameCallBack* sink, bool atEnd);
    void readFileHeader(const uint8_t* header);
    bool isGroupHeader(const uint8_t* group, int32_t* width, int32_t* height) const;
    bool isBlockHeader(const uint8_t* block) const;
    void setAudioCoding(uint16_t coding);

    uint8_t m_oldHeader[kFileHeaderSize] = {};
    uint8_t m_group[kGroupHeaderSize] = {};
    int32_t m_width = 0;
    int32_t m_height = 0;
    // How far the presence check of a group got before the data ended
    // (stream offsets): the next piece goes on from there instead of
    // walking the group's blocks again.
    int64_t m_presenceGroup = -1;
    int64_t m_presenceAt = 0;
    uint32_t m_presenceCount = 0;
    uint32_t m_presenceClears = 0;
    int32_t m_videoEncodeType = 129;
    int32_t m_audioEncodeType = 0;
    int32_t m_channels = 0;
    int32_t m_bitsPerSample = 0;
    int32_t m_samplesPerSecond = 0;
    uint32_t m_bitRate = 0;
};

} // namespace StreamParser
} // namespace Zolva
