// CMPEG2PSDemux: demultiplexer of the HIK vendor's MPEG-2 program streams.
// Keeps its own input buffer, recognises packs, the program stream map with
// the vendor's descriptors and the video, audio and private PES packets,
// groups payloads into frames by the vendor's markers in the last PES header
// byte, numbers B frames from the pack's frame number and advances the
// calendar time of the stream descriptor by PTS distances. Every frame goes
// to the owner's callback, pointing into the demultiplexer's payload buffer
// until the next input.
//
// Owns its buffers and its H.264 parser; doesn't own the callback. One
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

class CH264ESParser;

// The owner's frame output; the answer is not used.
class IDemuxFrameCallBack {
public:
    virtual ~IDemuxFrameCallBack() = default;
    virtual int onDemuxedFrame(SP_FRAME_INFO* info) = 0;
};

// What the demultiplexer knows about the unit it is reading.
struct PSUnitInfo {
    enum Kind : int32_t { kBFrame = 0, kFrame = 1, kStreamMap = 3, kAudio = 4, kPrivate = 5 };
    int32_t kind = 0;
    uint32_t scr = 0;  // 45 kHz
    int32_t scrambling = 0;
    uint32_t pts = 0;  // 45 kHz
    int32_t mapSeen = 0;
    int32_t streamFlags = 0; // bit 0 video, bit 1 audio, bit 2 private
    int32_t videoStreamType = 0;
    int32_t audioStreamType = 0;
    int32_t privateStreamType = 0;
    int32_t streamInfo = 0;
    uint8_t device[16] = {};
    // Video descriptor.
    int32_t videoField = 0;
    int32_t videoYear = 0, videoMonth = 0, videoDay = 0;
    int32_t frameNumber = 0; // from the pack header
    int32_t width = 0, height = 0;
    int32_t interlaced = 0;
    int32_t bFrameCount = 0;
    int32_t videoFlag = 0;
    int32_t videoMode = 0;
    int32_t videoLastBit = 0;
    int32_t frameInterval = 0; // 90 kHz
    int32_t videoTopBits = 0;
    // Video clip descriptor.
    int32_t clipPresent = 0;
    int32_t clipField = 0;
    int32_t clipOffset = 0;
    int32_t clipWidth = 0, clipHeight = 0;
    // Audio descriptor.
    int32_t audioField = 0;
    int32_t audioChannelFlag = 0;
    int32_t audioSampleRate = 0;
    int32_t audioBitRate = 0;
    // Calendar time of the stream descriptor, advanced by PTS distances.
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class CMPEG2PSDemux {
public:
    // Result codes.
    enum : uint32_t {
        kNothingEmitted = 0x80000001,
        kBadArgument = 0x80000003,
        kFrameHeldBack = 0x80000004,
        kBufferFull = 0x80000005,
    };
    static constexpr int kInputSize = 0xA00000;
    static constexpr int kPayloadSize = 0x200000;
    static constexpr int kMediaInfoSize = 40;

    CMPEG2PSDemux();
    virtual ~CMPEG2PSDemux();
    CMPEG2PSDemux(const CMPEG2PSDemux&) = delete;
    CMPEG2PSDemux& operator=(const CMPEG2PSDemux&) = delete;

    // Replaces both buffers; 0 (kBufferFull when they cannot be had).
    uint32_t allocateBuffers();
    uint32_t setOwner(IDemuxFrameCallBack* owner);
    // The 40-byte media header of the stream; kBadArgument for null.
    uint32_t setMediaInfo(const uint8_t* header);
    // Appends and demultiplexes. endOfBlock 1: the block ends a frame.
    // kBufferFull when the bytes do not fit (or there are no buffers);
    // kBadArgument for null data or length 0; the input is then not taken.
    uint32_t inputData(int endOfBlock, const uint8_t* data, int length);

    // PS stream_type to the library's encode type; 0 for others.
    static int32_t hikEncodeType(int32_t streamType);
    // Moves the calendar time of `u` on (or back, for a negative step) by
    // `milliseconds`, carrying into the date (Gregorian leap years).
    static void advanceCalendar(PSUnitInfo& u, int64_t milliseconds);

private:
    int parseUnit(const uint8_t* p, int n);
    int parsePackHeader(const uint8_t* p, int n);
    int parseStreamMap(const uint8_t* p, int n);
    bool readDescriptors(const uint8_t* p, int n);
    int parsePES(const uint8_t* p, int n);
    int skipUnit(const uint8_t* p, int n);
    void runUnits();
    void resynchronise();
    uint32_t emitFrame(const PSUnitInfo& u);
    int32_t rateOf(const PSUnitInfo& u, const uint8_t* payload, int length);

    IDemuxFrameCallBack* m_owner = nullptr;
    std::unique_ptr<CH264ESParser> m_parser;
    SP_FRAME_INFO m_frame{};
    int32_t m_videoCodec = 0;
    std::unique_ptr<uint8_t[]> m_input;
    std::unique_ptr<uint8_t[]> m_payload;
    int m_readPos = 0;
    int m_inputFill = 0;
    int m_payloadFill = 0;
    PSUnitInfo m_current;
    PSUnitInfo m_pending;
    int32_t m_hasPending = 0;
    int32_t m_bCounter = 0;
    uint32_t m_lastPts = 0;
    // Ticks of the calendar's steps short of a whole millisecond (0-44).
    int32_t m_ptsRest = 0;
    uint8_t m_mediaInfo[kMediaInfoSize] = {};
    bool m_hasMediaInfo = false;
    int32_t m_endOfBlock = 0;
};

} // namespace StreamParser
} // namespace Zolva
