// CPSStream: reads MPEG-2 program streams (ISO/IEC 13818-1), the standard
// ones and the maker's ZVPS variant, into video, audio and private-data
// frames. Two stages: the base's scan cuts the bytes into packs (pack header
// to pack header); the inner sink walks each pack's PES packets. A stream
// map updates the stream tables, an audio PES becomes one audio frame, a
// private-stream-1 PES one data frame, and video payloads go to the frame
// cutter, whose whole frames come back to the inner sink to be completed.
//
// Besides the standard map it reads the maker's 20-byte ZVES descriptors
// (the stream becomes type 31) and the other vendor's descriptors, tags
// 0x40..0x44 (type 145).
//
// Owns its cutter, descriptor records and copies of delivered video frames
// (freed at the next ParseData). Audio and data frames point into the logic
// data, but for those held behind a dated map until its picture begins,
// which are copied. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/mpeg-2/CutFrames.h"

namespace Zolva {
namespace StreamParser {

struct PESPayload;

// Pack header, system header and the PES stream ids 0x1BC..0x1FF.
bool isPSStartCode(uint32_t word);

// 6 + PES_packet_length of the packet at `pes`; 0 for null or fewer than 6 bytes.
int pesPacketLength(const uint8_t* pes, int available);

// Appends the payloads of the private-stream, audio 0xC0 and video 0xE0
// packets of a PS buffer to `out`; 0, or -1 for null arguments or fewer
// than 7 bytes. The scan ends at a packet whose header is cut off.
int extractPSPayloads(const uint8_t* data, int length, SPGrowBuffer& out);

class CPSStream : public CStreamParseBase, private IFrameCallBack {
public:
    // The other vendor's 40-byte media information header.
    static constexpr int kHikMediaInfoSize = 40;

    CPSStream();
    ~CPSStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return m_streamType; }
    // "drop_frames_before_i" and "auto_detect_video_encode_type"; false for
    // any other name.
    bool SetOption(const char* name, int64_t value) override;
    // End of input: the last pack is walked and the cutter's frame delivered.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

    // Audio parameters of the other vendor's header in front of its stream.
    void setHIKMediaInfo(const uint8_t* header);
    // After the window was cleared (a reset), forgets everything of the
    // stream before: tables, descriptors, clocks, counters, the cutter's
    // codec. The options stay. ParseData does it too; an owner that hands
    // the reader stream information first calls it before.
    void followWindow(const CLogicData& data);

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return IsFrameHeader(window); }
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void BeginParse() override { m_frameCopies.clear(); }

private:
    struct HikVideo {
        int32_t width = 0;
        int32_t height = 0;
        uint8_t interlaced = 0;
        int32_t frameInterval = 0; // 90 kHz
    };
    struct HikAudio {
        uint8_t channelFlag = 0;
        int32_t sampleRate = 0;
        int32_t bitRate = 0;
    };
    struct HikMediaInfo {
        int32_t channels = 0;
        int32_t bitsPerSample = 0;
        int32_t sampleRate = 0;
        int32_t bitRate = 0;
    };
    struct ZvesAudio {
        int32_t encodeType = 0;
        int32_t sampleRate = 0;
        int32_t bitsPerSample = 0;
        int32_t channels = 0;
    };

    // Inner sink: packs (stream type 7) and cut frames (stream type 11).
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    int trySkipPSHeader(CLogicData* data, int s) const;
    int trySkipPESOrSystemHeader(CLogicData* data, int p, bool packetMode) const;

    void processPack(const uint8_t* pack, int length);
    int parsePSMapTable(const uint8_t* p, int len);
    void readDescriptors(const uint8_t* d, int length, uint32_t key);
    // Bytes the descriptor at d (of `left` bytes) takes.
    int readHikDescriptor(const uint8_t* d, int left);
    bool isPSVideoStream(uint32_t startCode);
    bool isPSAudioStream(uint32_t startCode);
    int handleVideoPES(const uint8_t* p, int len);
    // An audio (2) or data (3) frame of the PES at p; the packet's length.
    int deliverPESFrame(const uint8_t* p, int len, int32_t frameType, PESPayload& payload);
    int buildAndCallBackAudioFrame(const uint8_t* p, int len);
    int handlePrivatePES(const uint8_t* p, int len);
    void setAudioParameters(SP_FRAME_INFO& info, const uint8_t* payload, int length);
    void deliverCutFrame(SP_FRAME_INFO* info);
    // Frame dates (with the other vendor's video descriptor): a frame's date
    // is its key frame's plus the signed distance between their times
    // (`time` null: the frame has none).
    struct MapDate {
        SPCalendar calendar;
        int64_t timestamp; // of the picture behind the map (ms); -1: gone
    };
    void mapTimeRead();
    // The PTS started again at a key frame at `keyTime` behind the picture
    // at `lastPicture` (ms): a new run of time stamps.
    void newPtsRun(int64_t lastPicture, int64_t keyTime);
    // Whether the audio or data jumped on with the key frame that jumped
    // on (their jump landed within a second of its time).
    bool packetsRanAhead() const;
    // A key frame at `keyTime` (ms) in the run of the one before.
    void ptsRunGoesOn(int64_t keyTime);
    // Whether the picture whose first packet this is begins a key frame.
    bool beginsKeyFrame(const PESPayload& payload) const;
    void videoPacketTimed(int64_t time);
    // A recent map's date: the newest (`time` null), or the one whose
    // picture's time is `time`; null when none.
    const MapDate* mapDate(const int64_t* time) const;
    // The newest map date not gone that `match` takes; null when none.
    template <class Match>
    const MapDate* newestMapDate(Match match) const;
    // `ownTime`: `time` is the frame's own, not the one before it.
    void dateKeyFrame(SP_FRAME_INFO& info, const int64_t* time, bool ownTime);
    void dateFrame(SP_FRAME_INFO& info, const int64_t* time);
    // An audio or data packet with its time (ms) or without one.
    void datePacket(SP_FRAME_INFO& info, bool timed, int64_t time);
    // An audio or data packet behind a dated map whose picture has not
    // begun: its record (bytes copied) until that picture's first packet.
    struct HeldPacket {
        SP_FRAME_INFO info{};
        bool timed = false;
        int64_t time = 0;
        std::vector<uint8_t> bytes;
    };
    // False when the packet is to go out now (those held went first).
    bool holdPacket(HeldPacket& packet);
    void releaseHeldPackets();
    void emit(SP_FRAME_INFO& info);
    void startStreamOver();

    // Options: they stay for the next stream.
    bool m_autoDetect = false;
    bool m_dropBeforeI = false;
    // The window's clear count at the last ParseData: when it changes, the
    // stream before is gone.
    uint32_t m_clears = 0;

    // State of the stream, which startStreamOver() sets back as it is here.
    int32_t m_streamType = 7;
    bool m_iFrameSeen = false;
    uint64_t m_previousVideoPts = 0;
    uint64_t m_currentVideoPts = 0;
    int64_t m_lastVideoTimestamp = 0;
    // The time (ms) of the last audio and data packet that had one, and
    // the run of time stamps it was dated in.
    struct KindTime {
        int64_t time = 0;
        uint32_t run = 0;
        bool timed = false;
        // A step back into another run still in doubt: the time and
        // run before it, and the time it went back to.
        bool held = false;
        int64_t before = 0;
        uint32_t beforeRun = 0;
        int64_t to = 0;
        // Its time jumped on by more than a second to `jumpedTo` (ms), and
        // has not gone back by as much since.
        bool jumped = false;
        int64_t jumpedTo = 0;
    };
    KindTime m_lastAudioTime;
    KindTime m_lastDataTime;
    std::unique_ptr<uint8_t[]> m_pZVVideoInfo;
    std::unique_ptr<ZvesAudio> m_pZVAudioInfo;
    std::unique_ptr<uint8_t> m_pHIKStream;
    std::unique_ptr<uint8_t[]> m_pHIKDevice;
    std::unique_ptr<HikVideo> m_pHIKVideo;
    std::unique_ptr<HikAudio> m_pHIKAudio;
    std::unique_ptr<HikMediaInfo> m_hikMediaInfo;
    SPCalendar m_streamTime;
    SPCalendar m_frameTime;
    CFrameHelper m_keyFrame;
    // The last key frame's date and time (ms); the last maps' dates with
    // the times of the pictures behind them (a few: a picture goes out
    // after the next one's map is read), and a map's date whose picture
    // has not come yet; a video frame, an audio and a data packet with a
    // time seen.
    SPCalendar m_keyFrameTime;
    int64_t m_keyFrameTimestamp = 0;
    bool m_keyFrameDated = false;
    // The date of the last map before a key frame's picture that had a
    // time, with that time (ms) and its run of time stamps: the packets are
    // dated from it. The last such of the run before, and the runs: a new
    // one begins where the PTS started again.
    struct PacketAnchor {
        SPCalendar calendar;
        int64_t time = 0;
        uint32_t run = 0;
        bool set = false;
    };
    PacketAnchor m_packetAnchor;
    PacketAnchor m_runBeforeAnchor;
    // The time of the last picture of the run before (ms).
    int64_t m_runBeforeEnd = 0;
    // How far (ms) the pictures' time went back where the newest run began.
    int64_t m_runBack = 0;
    // How far (ms, more than a second) a key frame of this run jumped on
    // from the picture before it; 0: none since the last step back.
    int64_t m_keyJump = 0;
    // The time (ms) of the key frame that jumped on.
    int64_t m_keyJumpTo = 0;
    uint32_t m_ptsRun = 0;
    // A dated map was read and no video packet since: its date, and the
    // packets behind it waiting for its picture.
    SPCalendar m_pictureMapTime;
    bool m_pictureMapPending = false;
    std::vector<HeldPacket> m_heldPackets;
    size_t m_heldBytes = 0;
    static constexpr int kMapDates = 8;
    MapDate m_mapDates[kMapDates] = {};
    int m_mapDateCount = 0;
    int m_mapDateNext = 0;
    SPCalendar m_pendingMapTime;
    bool m_mapPending = false;
    // The time of the last video packet that had one (-1: none).
    int64_t m_lastVideoPacketTime = -1;
    bool m_videoTimed = false;
    int32_t m_videoSeq = 1;
    int32_t m_audioSeq = 1;
    int32_t m_dataSeq = 1;
    int32_t m_ptsFrameRate = 0;
    int32_t m_audioEncodeType = 0;
    int32_t m_videoEncodeType = 0;
    // Where the scan of an incomplete pack goes on, from its start; valid
    // for the pack at m_resumePack only.
    int m_resumeOffset = 0;
    uint32_t m_resumeWindow = 0xFFFFFFFFu;
    int64_t m_resumePack = -1;
    uint32_t m_resumeClears = 0;
    CCutFrames m_cutter;
    OwnedBufferList m_frameCopies;
    std::map<uint32_t, uint8_t> m_streamMap;
    int32_t m_privateSubType = 1;
    uint8_t m_truncated = 0;
};

} // namespace StreamParser
} // namespace Zolva
