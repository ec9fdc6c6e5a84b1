// CCrearoStream (stream type 154): frames of a 13-byte head ("####", the
// whole frame's length F big-endian, 5 bytes not read), a body of raw H.264
// and, normally, a tail of four bytes 0x40. Without the tail where F puts
// it, the frame ends at the first tail or "####" behind its head. The
// bodies together form one elementary stream, cut into pictures by an inner
// raw H.264 reader; its pictures are copied and delivered.
//
// Owns the inner reader, its window and the copies handed out during one
// call. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CRawH264Stream;

class CCrearoStream : public CStreamParseBase, public IFrameCallBack {
public:
    static constexpr int kHeadSize = 13;
    static constexpr int kTailSize = 4;

    CCrearoStream();
    ~CCrearoStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 154; }
    // Pictures of the inner reader.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == 0x23232323u; }
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    enum class Frame { Incomplete, Invalid, TailMissing, Whole };
    Frame describe(CLogicData* data, int pos, SP_FRAME_INFO* info);
    bool findCrearoFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info);
    int parse(CLogicData* data, IFrameCallBack* sink, bool atEnd);

    std::unique_ptr<CRawH264Stream> m_inner;
    CLogicData m_innerData;
    OwnedBufferList m_copies;
    bool m_atEnd = false;
};

} // namespace StreamParser
} // namespace Zolva
