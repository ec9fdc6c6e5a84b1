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

    struct StepBack {
        bool held = false;
        uint32_t mark = 0;
        uint32_t from = 0;
        uint32_t latest = 0;
        int64_t ticks = 0;
        int frames = 0;
        SPCalendar shown;
        int64_t elapsed = 0;
        int32_t rest = 0;
    };
    // A kind's clock (video or audio): as a map set it, the milliseconds it
    // has run since, and the date it shows now.
    struct FrameClock {
        SPCalendar set;
        SPCalendar shown;
        int64_t elapsed = 0;
        // Ticks of the steps short of a whole millisecond, not yet on the
        // clock (0-44).
        int32_t rest = 0;
        // The time of the last frame of the kind (45 kHz), and whether one
        // was dated: the next steps from its time.
        uint32_t before = 0;
        bool stepped = false;
        // The packed time the clock was last set from: a map that repeats
        // it leaves the clock running. A video clock just set dates the
        // next key frame itself.
        uint32_t mapTime = 0;
        bool timeSet = false;
        bool fresh = false;
        // A map was read: the next frame of the kind checks the clock by it.
        bool mapCheck = false;
        // The last step back of more than a second since the last check
        // whose frames have not come back past the time before it (held),
        // and, once the check set the clock by its map behind such a step,
        // the same until the step proves a glitch or a new start (armed):
        // how the clock stood before the step, the time before it (45 kHz),
        // the time it stepped back to, the newest time on from there, how
        // far it went back, and the frames since the time before it.
        StepBack back;
        StepBack undo;
        // The longest step on (45 kHz, up to a minute) among the recent
        // frames, in two spans of forward steps: the gap at which the kind's
        // frames come, B-frames' reordering included.
        int64_t pace = 0;
        int64_t pacePrev = 0;
        int paceSteps = 0;
    };

    // Whether a kind's step back is the other kind's held one too.
    static bool sameStep(const StepBack& seen, const StepBack& step);
    // A map's packed time for a kind's clock.
    static void setClock(FrameClock& clock, uint32_t packed);
    // Moves the clock on (or back) by `ticks` of 45 kHz.
    static void stepClock(FrameClock& clock, int64_t ticks);

    // The times of the last PES headers, 45 kHz.
    uint32_t m_videoPts = 0;
    uint32_t m_audioPts = 0;
    FrameClock m_videoClock;
    FrameClock m_audioClock;
    bool m_mapSeen = false;
    bool m_keyFlag = false;
};

} // namespace StreamParser
} // namespace Zolva
