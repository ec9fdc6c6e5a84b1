// Common ground of the readers of other vendors' frame formats whose frames
// begin with a fixed header carrying a marker and (mostly) the payload
// length: the elementary-stream detection on the first video body, the
// stream-parameter memory of the last I frame, the check that a frame is
// followed by another header, and the end of input that hands out a last
// frame whose end is only known once nothing more can come.
//
// One thread at a time; owns its elementary-stream parser.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CESParser;

class CVendorFrameStream : public CStreamParseBase, public CFrameHelper {
public:
    // defaultRate: the remembered I frame gets a rate of 25 when it has none.
    CVendorFrameStream(int streamType, bool defaultRate);
    ~CVendorFrameStream() override;

    int GetStreamType() override { return m_streamType; }
    // Looks at the bytes kept by the last pass once more, now knowing that
    // nothing follows them.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

    // Encode types these formats give their video.
    static constexpr int32_t kVendorMPEG4 = 1;
    static constexpr int32_t kVendorH264 = 2;

protected:
    // Invalid unless another header follows the frame (when four bytes
    // are there to tell).
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    // Bytes the frame needs, or -1 when a header's length field cannot be
    // a frame: shorter than its header or beyond what may be pending.
    int64_t frameLength(int64_t length, int headerSize) const;
    // The frame's bytes, or null while they are not all there. A format
    // that holds a frame until it can see behind it asks for `behind`
    // more bytes (not needed once the input has ended). Without them the
    // next-header check looks only where bytes are there: a frame whose
    // follower has not arrived yet goes out as built, so a live stream
    // never keeps its last complete frame back.
    uint8_t* completeFrame(CLogicData* data, int pos, int64_t length, int behind = 0) const;
    // Places a frame whose header gives its length: body behind headerSize
    // bytes. 1 when it is complete, 0 when it was made invalid (the length
    // cannot be a frame, or the header is not acceptable), -1 while bytes
    // are missing.
    int placeFrame(CLogicData* data, int pos, int64_t length, int headerSize, bool acceptable, SP_FRAME_INFO* info,
                   int invalidLength = 4, int behind = 0);
    // Places a frame that ends at `end` (-1: not found yet, which at the end
    // of input means the end of the data); false while it is open.
    bool placeUntil(CLogicData* data, int pos, int end, int headerSize, SP_FRAME_INFO* info);
    // A video frame numbered by the video counter and described by the
    // elementary-stream parser.
    void numberVideo(SP_FRAME_INFO* info);
    // The frame as not a frame: four bytes whose end is the next header.
    static void invalidate(SP_FRAME_INFO* info, int32_t length = 4);
    // Creates the elementary-stream parser from the first video body that
    // names its coding, sets the encode type and lets the parser describe
    // the body.
    void describeVideo(const uint8_t* body, int length, SP_FRAME_INFO* info);
    // Lets an existing parser describe the body (sub type, size, rate).
    void parseVideo(const uint8_t* body, int length, SP_FRAME_INFO* info);
    // Stream-parameter memory: an I frame is remembered, the others take
    // its parameters.
    void rememberOrFill(SP_FRAME_INFO* info);
    // Memory, then deinterlace 2 as every video frame of these formats.
    void finishVideo(SP_FRAME_INFO* info);
    void useH264();
    void useMPEG4();
    bool hasESParser() const { return m_es != nullptr; }

    // A search for the word ending the frame at pos, from `from` on,
    // resumed where the last piece stopped. The first byte of the word that
    // endWord() classifies non-zero (its class in *kind), or -1 when the
    // data ends first.
    int searchEndWord(CLogicData* data, int pos, int from, int* kind);
    virtual int endWord(uint32_t) { return 0; }

    std::unique_ptr<CESParser> m_es;
    int32_t m_esType = 0;
    // Set while FlushData runs.
    bool m_atEnd = false;

private:
    int m_streamType;
    bool m_defaultRate;
};

} // namespace StreamParser
} // namespace Zolva
