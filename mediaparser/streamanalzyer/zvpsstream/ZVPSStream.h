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
    // `behindMap`: the frame is the first after a map.
    void advanceFrameClock(SP_FRAME_INFO* info, bool video, bool behindMap);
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

    // How a kind's frames are dated: the date at its newest frame, moved on
    // (or back) by each next frame's time stamp step from it.
    struct Reckoning {
        SPCalendar shown;
        // The date a map set it to, and the milliseconds since.
        SPCalendar from;
        int64_t elapsed = 0;
        // Ticks of the steps short of a whole millisecond, not yet on the
        // clock (0-44).
        int32_t rest = 0;
        // The time of the newest frame (45 kHz).
        uint32_t newest = 0;
    };
    // The reckoning as it stood before the kind's last step back of more
    // than a second, while the frames may yet come back to it (a glitch in
    // the time stamps rather than the PTS starting again).
    struct StepBack {
        bool held = false;
        Reckoning before;
        // The time the step went back to, and how far (45 kHz).
        uint32_t to = 0;
        int64_t ticks = 0;
        // Frames of the kind since the step, that one included.
        int frames = 0;
        // A map moved the reckoning since the step: a return undoes that.
        bool moved = false;
        // The other kind stepped back as far at about the same time.
        bool linked = false;
        // The step back is to the clock before the key frame just dated,
        // which ran ahead alone: a return shows it did not.
        bool ranAhead = false;
        // The pack of the kind's newest frame before the step, which a
        // return puts the frames after off the kind's run; for a way back
        // to a key frame, that frame's, which no return puts off it.
        uint64_t pack = 0;
    };
    // A kind's clock (video or audio).
    struct FrameClock {
        // The date the last map set, and its packed form: a map that
        // repeats it leaves the clock running.
        SPCalendar set;
        uint32_t mapTime = 0;
        bool timeSet = false;
        Reckoning now;
        // The reckoning as it stood before the map that set the clock.
        Reckoning unset;
        // The clock had been set when that reckoning was kept, and had run
        // past the second its last key frame's map repeated (see ranPast).
        bool unsetSet = false;
        bool unsetPast = false;
        // The last key frame's map repeated the clock's second while the
        // clock had run a second or more past it: a stuck clock, or one set
        // back to that second.
        bool ranPast = false;
        // A frame of the kind was dated: the next steps from its time.
        bool stepped = false;
        // The pack of the newest frame.
        uint64_t pack = 0;
        // A map set the clock: the frame right behind it shows its time.
        bool fresh = false;
        // Frames of the kind since that frame, it included, while none
        // stepped back more than a second (0: none), and its pack.
        int sinceSet = 0;
        uint64_t setPack = 0;
        // A map was read: the next frame of the kind (for video, the key
        // frame) checks the clock by it.
        bool mapCheck = false;
        StepBack back;
        // The longest step on (45 kHz, up to a minute) among the recent
        // frames, in two spans of forward steps: the gap at which the kind's
        // frames come, B-frames' reordering included.
        int64_t pace = 0;
        int64_t pacePrev = 0;
        int paceSteps = 0;
    };

    // A map's packed time for a kind's clock: true when it set the clock.
    static bool setClock(FrameClock& clock, uint32_t packed);
    // Moves the reckoning on (or back) by `ticks` of 45 kHz.
    static void stepClock(Reckoning& r, int64_t ticks);
    // The reckoning as a map sets it.
    static Reckoning setTo(const SPCalendar& date, uint32_t newest);
    // Ends a kind's step back at a frame (`behindMap`: the first after a
    // map): the frames go on from before it (a glitch), or from where it
    // went (the PTS started again). A verdict on the pictures' step holds
    // for the audio's step taken with it.
    void endStepBack(FrameClock& clock, bool glitch, bool video, bool behindMap);
    // A glitch's end: the kind goes on from the reckoning before the step.
    static void returnFromStep(FrameClock& clock, bool behindMap);

    // The pictures' clock as a map set it at a key frame (or put it back to
    // its map's time), for the audio whose own map is older.
    struct PicturesSetting {
        // Newer than the audio's own map, and not shown wrong since.
        bool armed = false;
        // A picture after the key frame stepped on from it.
        bool confirmed = false;
        // The audio took it.
        bool taken = false;
        // The pictures' reckoning at the key frame, and their time before
        // it (`hadBefore`: a picture came before).
        Reckoning at;
        uint32_t before = 0;
        bool hadBefore = false;
        // The pack of the key frame.
        uint64_t pack = 0;
    };
    // Follows the pictures' setting with the picture just dated: `set`, it
    // showed a map's setting, `key`, it lay behind a map, `running` the
    // pictures' clock at it before the map moved it (null: they had none);
    // `before`, the pictures' time before it.
    void trackPicturesSetting(bool set, bool key, const Reckoning* running, uint32_t before, bool hadBefore);
    // The pictures' held step back leaves their setting's key frame in
    // doubt: it may lie off their run. The setting is unconfirmed then.
    bool settingInDoubt() const;
    void doubtPicturesSetting();
    // The audio goes on from its own map: the pictures' setting was wrong,
    // or (`all`) the audio's own clock is as good as the pictures'.
    void dropPicturesSetting(bool all);
    // The audio frame at `now` (45 kHz) lies on the key frame's run.
    bool onSettingRun(uint32_t now) const;
    // An audio map moved the audio's own clock, anchored at an audio frame
    // (`anchorOnSetting`: one on the setting's run).
    void audioClockMoved(bool anchorOnSetting);
    // The date of the audio frame at `now` (45 kHz), its own clock stepped
    // (`ownMoved`: by a map, to this frame or the one before).
    SPCalendar audioDate(uint32_t now, bool ownMoved);

    // The times of the last PES headers, 45 kHz.
    uint32_t m_videoPts = 0;
    uint32_t m_audioPts = 0;
    FrameClock m_videoClock;
    FrameClock m_audioClock;
    PicturesSetting m_picturesSetting;
    // The audio's reckoning from the pictures' setting it took, which its
    // frames show while it is live, and the pack of that setting's key frame.
    Reckoning m_borrowed;
    bool m_borrowedLive = false;
    uint64_t m_borrowedPack = 0;
    // Packs read, and the one of the last map with an audio entry.
    uint64_t m_packs = 0;
    uint64_t m_audioMapPack = 0;
    // A map set the audio's own clock since its last frame.
    bool m_audioMapMoved = false;
    // The last audio frame lay on the setting's run.
    bool m_lastAudioOnSetting = false;
    // The last map carried a video entry.
    bool m_mapVideo = false;
    bool m_mapSeen = false;
    // A map was read and no frame since: the next picture is a key frame.
    bool m_keyFlag = false;
    // The pack's audio frame is the first after a map.
    bool m_audioBehindMap = false;
};

} // namespace StreamParser
} // namespace Zolva
