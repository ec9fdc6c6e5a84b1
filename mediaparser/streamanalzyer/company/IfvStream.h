// CIfvStream: the stream reader of IFV content (stream type 140). The media
// data of an IFV recording is a raw H.264 elementary stream, so the reader
// is the raw H.264 reader under the IFV type; the header and index objects
// in front of it are skipped as bytes without a start code.
#pragma once

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"

namespace Zolva {
namespace StreamParser {

class CIfvStream : public IStreamAnalzyer {
public:
    int ParseData(CLogicData* data, IFrameCallBack* sink) override { return m_h264.ParseData(data, sink); }
    int GetStreamType() override { return 140; }
    bool GetParam(const char*, int64_t*) override { return true; }
    bool SetOption(const char*, int64_t) override { return true; }
    int Init() override { return m_h264.Init(); }
    // The last picture waits for the end of the input.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override { return m_h264.FlushData(data, sink); }
    int SetEncryptKey(int, const uint8_t*, int) override { return 0; }

private:
    CRawH264Stream m_h264;
};

} // namespace StreamParser
} // namespace Zolva
