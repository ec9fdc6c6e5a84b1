// CSsavStream (stream type 149): a container of "SSAV" packets, each a
// 25-byte header and a payload of another stream. A kind-1 packet may
// announce with an "IMKH" header that the payloads form a HIKPRIV or HIKPS
// stream; the payloads then go to an inner reader of that kind and its
// frames are passed on (copied). Without an announced kind every payload is
// one frame.
//
// Packet: "SSAV", kind (1 byte), 16 unused bytes, payload length N
// (little-endian 32 bits), N payload bytes.
//
// Owns the inner reader, its window and the copies handed out during one
// call. One thread at a time; the inner reader runs on the same thread.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CSsavStream : public CStreamParseBase, public IFrameCallBack {
public:
    static constexpr int kHeaderSize = 25;

    CSsavStream();
    ~CSsavStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 149; }
    // Frames of the inner reader.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    // The inner type a stream-header payload announces: 144, 145 or 0.
    static int announcedType(const uint8_t* payload, int length);

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override;
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void BeginParse() override { m_copies.clear(); }

private:
    IStreamAnalzyer* innerReader();
    IStreamAnalzyer* makeInner();
    // Flushes the inner reader to the sink and deletes it.
    void retireInner();

    int m_innerType = 0;
    int m_readerType = 0;
    IStreamAnalzyer* m_inner = nullptr;
    CLogicData m_innerData;
    bool m_innerDataReady = false;
    OwnedBufferList m_copies;
    IFrameCallBack* m_outer = nullptr;
    bool m_started = false;
};

} // namespace StreamParser
} // namespace Zolva
