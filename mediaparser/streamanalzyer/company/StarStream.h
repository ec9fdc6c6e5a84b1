// CStarStream (stream type 146, "STAR"): the Star vendor stream, blocks of
// a 20-byte "FGGF" header (base time at 8, signed entry count at 16), an
// index of 20-byte entries (size, time offset, codec tag, width, height,
// kind) and the entries' data back to back. Frames are cut by the index.
// Depending on its tag a video frame is delivered as it is, or holds a
// frame of another format that an inner reader opens: a program stream
// (its elementary frames are delivered instead, behind the block frame's
// bytes), a private-stream block, a ZVAV frame, or H.264 in the Liyuan unit
// layout (converted behind the frame's bytes).
//
// Owns its inner readers and the copies handed out during one ParseData.
// One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CZVAVStream;
class CHikPrivateStream;
class CHikPsStream;

struct STAR_INDEX_ITEM {
    uint32_t size;
    uint32_t timeOffset;
    char tag[4];
    uint16_t width;
    uint16_t height;
    uint16_t kind;
};

class CStarStream : public CStreamParseBase, public IFrameCallBack, private CFrameHelper {
public:
    static constexpr int kBlockHeaderSize = 20;
    static constexpr int kEntrySize = 20;

    CStarStream();
    ~CStarStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 146; }
    // An elementary frame of the program-stream reader.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    // 145 for a program stream, 144 for a private-stream block, else 0; -1
    // for null bytes.
    static int detectHikPayload(const uint8_t* bytes, int length);

protected:
    bool IsFrameHeader(uint32_t window) override { return window == 0x46474746u; } // "FGGF"
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void BeginParse() override { m_copies.clear(); }
    // Reads the block header and index at *pos and moves *pos behind the
    // index. False while they are incomplete.
    virtual bool readIndexBlock(CLogicData* data, int* pos);

private:

    uint8_t m_block[kBlockHeaderSize] = {};
    int32_t m_remaining = 0;
    std::deque<STAR_INDEX_ITEM> m_queue;
    int32_t m_rate = 0;
    SP_FRAME_INFO m_blockFrame{};
    std::unique_ptr<CZVAVStream> m_zvav;
    std::unique_ptr<CHikPrivateStream> m_hikPrivate;
    std::unique_ptr<CHikPsStream> m_hikPs;
    SPGrowBuffer m_conversion;
    OwnedBufferList m_copies;
};

} // namespace StreamParser
} // namespace Zolva
