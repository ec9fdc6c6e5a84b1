// CHBStream: the device family's "HB" stream: an MPEG-4 stream cut into
// numbered 1040-byte video blocks (00 00 01 F2, a 16-byte header with rate,
// size, time and block number, then 1024 payload bytes), with 16-byte
// private audio frames in between. The blocks' payloads are joined again and
// cut into pictures by an inner raw MPEG-4 reader.
//
// A gap behind a block or a block number out of sequence drops the next
// block as well and holds the pictures back until the next key frame, so
// that no picture made of broken data is delivered.
//
// Owns the inner reader, its logic data and copies of the pictures it
// delivers (freed at the next ParseData). Audio frames point into the logic
// data. One thread at a time.
#pragma once

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG4Stream.h"
#include "mediaparser/streamanalzyer/zvoldstream/OldFrameStream.h"

namespace Zolva {
namespace StreamParser {

class CHBStream : public COldFrameStream, public IFrameCallBack {
public:
    static constexpr uint32_t kBlockCode = 0x1F2;
    static constexpr int kBlockHeader = 16;
    static constexpr int kBlockPayload = 1024;

    CHBStream();
    ~CHBStream() override;

    int GetStreamType() override { return 5; }
    int Init() override;
    // Back to delivering from the start: copies freed, inner data dropped.
    void Reset();

    // The blocks and audio frames this reader cut, and the pictures of the
    // inner reader.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override;
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void BeginParse() override;

private:
    // 0: drop the next block; 1: feed blocks, wait for a key frame;
    // 2: deliver.
    enum State { kDropNext = 0, kWaitKey = 1, kDeliver = 2 };

    bool buildBlock(CLogicData* data, int pos, SP_FRAME_INFO* info);
    void feedBlock(const SP_FRAME_INFO* block);
    void deliverPicture(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex);
    void restartSequence();

    CRawMPEG4StreamEx m_inner;
    CLogicData m_innerData;
    OwnedBufferList m_copies;
    int32_t m_audioSeq = 1;
    // Number the next block must carry, when one is expected.
    bool m_expecting = false;
    uint32_t m_expected = 0;
    State m_state = kDeliver;
    // A picture could not be copied: the inner data is dropped once the
    // inner reader is done with it.
    bool m_innerBroken = false;
    SP_FRAME_INFO m_lastBlock{};
};

} // namespace StreamParser
} // namespace Zolva
