// CZVPSStream: reads the device family's program-stream variant ZVPS pack by
// pack, for the ZVPS file analyzer: every pack (pack header to pack header)
// becomes one frame record, video or audio, whose body is the pack's PES
// payloads joined. Stream parameters come from the ZVES descriptors of the
// program stream map; dates are the descriptors' packed times moved on by
// the PES time stamps.
//
// Owns copies of the delivered payloads (freed at the next ParseData). Never
// reads a packet beyond the pack it lies in. One thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace Zolva {
namespace StreamParser {

class CZVPSStream : public CStreamParseBase, public CFrameHelper {
public:
    // A pack that grows beyond this without a next pack header is dropped.
    static constexpr int kMaxPack = kMaxPendingFrame;

    CZVPSStream();
    ~CZVPSStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 31; }
    // End of input: the last pack is delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;
    // Bytes of the pack whose record is being delivered: the record's own
    // lengths are those of the joined payloads.
    int deliveredPackLength() const { return m_deliveredPack; }

protected:
    bool IsFrameHeader(uint32_t window) override { return window == kPackHeader; }
    bool BuildFrame(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return false; }
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return window == kPackHeader; }
    // Describes one pack: 0, or -1 for null data or no bytes.
    virtual int parsePack(const uint8_t* pack, int length, SP_FRAME_INFO* info);

private:
    static constexpr uint32_t kPackHeader = 0x1BA;

    void parseStreamMap(const uint8_t* map, int length);
    // False when the packet's header does not fit it.
    bool parsePES(const uint8_t* pes, int length, bool video);
    void parsePESTimeStamp(const uint8_t* headerData, int length, int ptsDtsFlags, bool video);
    void advanceFrameClock(SP_FRAME_INFO* info, bool video);
    void startClocksOver();

    bool m_started = false;
    int m_packStart = 0;
    int m_deliveredPack = 0;
    // Where the next call's scan goes on in the kept pack (0: from its start).
    int m_resume = 0;
    uint32_t m_clears = 0;
    SPGrowBuffer m_payload;
    OwnedBufferList m_copies;

    int32_t m_videoCode = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint16_t m_rateNumerator = 0;
    uint16_t m_rateDenominator = 0;
    uint16_t m_audioCode = 0;
    uint32_t m_sampleRate = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_channels = 0;

    // 45 kHz units.
    uint32_t m_videoPts = 0;
    uint32_t m_audioPts = 0;
    uint32_t m_prevVideoPts = 0;
    uint32_t m_prevAudioPts = 0;
    // Each clock as a map set it, the milliseconds it has run since, and the
    // date it shows now.
    SPCalendar m_videoClock;
    SPCalendar m_audioClock;
    SPCalendar m_videoNow;
    SPCalendar m_audioNow;
    int64_t m_videoElapsed = 0;
    int64_t m_audioElapsed = 0;
    // Ticks of each clock's steps short of a whole millisecond, not yet on
    // the clock (0-44).
    int32_t m_videoRest = 0;
    int32_t m_audioRest = 0;
    // A frame of the kind has been dated: the next steps from its time.
    bool m_videoStepped = false;
    bool m_audioStepped = false;
    // The packed times the clocks were last set from: a map that repeats
    // one leaves that clock running. A video clock just set dates the next
    // key frame itself.
    uint32_t m_videoMapTime = 0;
    uint32_t m_audioMapTime = 0;
    bool m_videoTimeSet = false;
    bool m_audioTimeSet = false;
    bool m_videoClockFresh = false;
    // A map was read: the next frame of the kind checks its clock by it,
    // which the PTS starting again (a step back to below the mark, the time
    // before the step) since the clock was set or last checked put off.
    bool m_videoMapCheck = false;
    bool m_audioMapCheck = false;
    bool m_videoRestarted = false;
    bool m_audioRestarted = false;
    uint32_t m_videoRestartMark = 0;
    uint32_t m_audioRestartMark = 0;
    bool m_mapSeen = false;
    bool m_keyFlag = false;
};

} // namespace StreamParser
} // namespace Zolva
