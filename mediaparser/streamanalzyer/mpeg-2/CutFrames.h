// CCutFrames: turns the payloads of successive video PES packets into whole
// video frames. Finds out which codec the stream carries when nobody said,
// collects payload bytes until the next frame begins, describes the frame
// with the codec's elementary-stream parser and hands it to its sink as a
// frame record of stream type 11, which the owner completes.
//
// A frame may begin anywhere in a payload: the stream is cut at the start
// code that begins the frame, also when it straddles two payloads. Streams
// of the device family whose PES headers carry frame markers (codecs
// without a parser here) are framed by the markers instead.
//
// Owns its parser and buffers; doesn't own the sink. Frames handed to the
// sink point into the cutter's buffer until the next input.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

class CESParser;
class IFrameCallBack;
struct PESPayload;
struct SP_FRAME_INFO;

class CCutFrames {
public:
    // A frame that grows past this without ending is dropped, with the rest
    // of it up to where the next frame begins.
    static constexpr int kMaxFrame = 0x800000;
    // Small payloads kept while the codec is unknown, at most.
    static constexpr int kMaxDetection = 0x300000;

    CCutFrames();
    ~CCutFrames();
    CCutFrames(const CCutFrames&) = delete;
    CCutFrames& operator=(const CCutFrames&) = delete;

    void setSink(IFrameCallBack* sink) { m_sink = sink; }
    // Video encode type: 0 unknown (detected from the data), 1 MPEG-4,
    // 4 H.264, 9 MPEG-2, 11 SVAC, 12 H.265; others have no parser.
    void setType(int32_t type) { m_type = type; }
    int32_t type() const { return m_type; }
    CESParser* parser() const { return m_parser.get(); }

    // One payload. 0, or 13 for a null payload, a known type without a
    // parser, or a buffer that cannot grow.
    int input(const PESPayload& payload);
    // End of input: delivers what the frame buffer holds.
    int flush();
    // A new stream follows (its owner was reset): everything kept of the
    // last one goes, the codec and its parser included; the sink stays.
    void restart();
    // Detection on one payload of an unknown stream: true once the codec is
    // known and the frame buffer starts at a sequence header.
    bool DetectEncodeType(const uint8_t* data, int length);

private:
    bool createESParser();
    int scanForCodec(const uint8_t* data, int length, uint8_t& svac, uint8_t& h264, uint8_t& h265) const;
    int findSequenceStart(const uint8_t* data, int length) const;
    bool appendFrame(const uint8_t* data, int length, int open = 0);
    void keepTail(const uint8_t* data, int length);
    int cutCollected(const PESPayload& payload);
    int endDrop(int cut, const uint8_t* before, int beforeLength);
    bool bufferHasPicture();
    bool isBoundary(const uint8_t* startCode, bool& force) const;
    bool isPicture(const uint8_t* startCode) const;
    int cutPayload(const uint8_t* data, int length, const PESPayload& payload);
    int cutAt(const uint8_t* data, int segmentStart, int cut, bool force, const PESPayload& payload,
              const uint8_t* before, int beforeLength);
    bool deliverCollected(bool force, const PESPayload& payload);
    int collectMarked(const uint8_t* data, int length, const PESPayload& payload);
    void deliver(SP_FRAME_INFO& info);
    void startOver();

    std::unique_ptr<CESParser> m_parser;
    int32_t m_type = 0;
    IFrameCallBack* m_sink = nullptr;
    SPGrowBuffer m_frame;
    int32_t m_structure = 0;
    SPGrowBuffer m_detection;
    uint8_t m_svacEvidence = 0;
    uint8_t m_h264Evidence = 0;
    uint8_t m_h265Evidence = 0;
    bool m_picture = false;
    // Bytes of the frame buffer already looked at for a picture: while none
    // is found, each payload's bytes are looked at once.
    int m_pictureChecked = 0;
    // The marked frame in the buffer went out already.
    bool m_markedDelivered = false;
    // A frame went past kMaxFrame: its bytes are passed over up to the next
    // frame start, the frame buffer keeps only the last bytes seen (a start
    // code may straddle two payloads).
    bool m_dropping = false;
};

} // namespace StreamParser
} // namespace Zolva
