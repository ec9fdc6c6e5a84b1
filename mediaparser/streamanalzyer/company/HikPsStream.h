// CHikPsStream (stream type 145, "HIKPS"): the other vendor's MPEG-2
// program stream, optionally behind its 40-byte "IMKH" media header. As a
// stream reader it waits for that header or the first pack header, then
// hands everything to the program-stream reader. For stored frames it runs
// one frame at a time through the demultiplexer and reports the elementary
// frames found in it, numbered and copied, to a frame or index sink.
//
// Owns both inner readers and the copies handed out during one call. One
// thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/fileanalzyer/IndexList.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/mpeg-2/MPEG2PSDemux.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"

namespace Zolva {
namespace StreamParser {

class IIndexCallBack;

class CHikPsStream : public CStreamParseBase, public IDemuxFrameCallBack {
public:
    CHikPsStream();
    ~CHikPsStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 145; }

    // Demultiplexes one stored frame; its elementary frames go to the sink.
    // 6 for a null record or frame pointer.
    int demuxFrame(SP_FRAME_INFO* info, IFrameCallBack* sink);
    // As demuxFrame, but every elementary frame is reported to the index
    // sink with the stored frame's position and length.
    int demuxFrameForIndex(FrameIndexEntry* entry, SP_FRAME_INFO* info, IIndexCallBack* sink);
    int onDemuxedFrame(SP_FRAME_INFO* info) override;

protected:
    bool IsFrameHeader(uint32_t) override { return true; }
    bool BuildFrame(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return true; }
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t) override { return true; }

private:
    int feedDemux(const SP_FRAME_INFO* info);

    bool m_started = false;
    // The window's clear count when the stream began.
    uint32_t m_clears = 0;
    bool m_demuxReady = false;
    CPSStream m_ps;
    CMPEG2PSDemux m_demux;
    OwnedBufferList m_copies;
    IFrameCallBack* m_sink = nullptr;
    IIndexCallBack* m_indexSink = nullptr;
    FrameIndexEntry m_savedEntry{};
    SP_FRAME_INFO m_savedFrame{};
    int32_t m_videoCounter = 1;
    int32_t m_audioCounter = 1;
};

} // namespace StreamParser
} // namespace Zolva
