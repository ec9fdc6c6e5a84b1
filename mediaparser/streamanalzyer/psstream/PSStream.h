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
// data, but for those held until their dates are known, which are copied.
// One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/mpeg-2/CutFrames.h"
#include "mediaparser/streamanalzyer/psstream/PtsCalendar.h"

namespace Zolva {
namespace StreamParser {

struct PESPayload;

// Pack header, system header and the PES stream ids 0x1BC..0x1FF.
bool isPSStartCode(uint32_t word);
// What may follow a pack header or a packet: those, or the end code 0x1B9
// behind the stream's last packet.
bool mayFollowPSPacket(uint32_t word);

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
    void BeginParse() override;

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
    // An audio or data packet whose date is not known yet: its ticket and
    // record, with its bytes copied.
    struct HeldPacket {
        uint64_t ticket = 0;
        SP_FRAME_INFO info{};
        std::vector<uint8_t> bytes;
    };
    void mapTimeRead();
    // A video payload of stream `id` goes to the cutter next; the stream a
    // frame beginning at `at` came from.
    void noteVideoPayload(uint8_t id);
    uint8_t videoIdAt(int64_t at);
    // An audio or data packet read: out now when its date is known, else
    // held (its bytes copied) until it is.
    void datePacket(SP_FRAME_INFO& info, int id, bool timed, uint64_t pts);
    // Sends out the held packets whose dates are known, in the order read,
    // and then `info`, the packet of ticket `current` not held, where its
    // date is known: whether it went out.
    bool releaseDated(uint64_t current = 0, SP_FRAME_INFO* info = nullptr);
    // The oldest held packet goes out, with `date` or as read.
    void releaseHeld(const SPCalendar* date);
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
    // Dates the frames where the other vendor's video descriptor is known.
    CPtsCalendar m_calendar;
    // Packets held for their dates, in the order read, and copies of those
    // sent out in this call (their bytes stay until the next, as the video
    // frames' copies do).
    std::deque<HeldPacket> m_heldPackets;
    PackedCopies m_releasedCopies;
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
    // The video stream the pictures' clock follows (the lowest id), and
    // where in the cutter's input each other stream's payloads begin.
    struct VideoIdAt {
        int64_t at;
        uint8_t id;
    };
    static constexpr size_t kMaxVideoIds = 4096;
    uint8_t m_clockVideo = 0;
    std::deque<VideoIdAt> m_videoIds;
    int64_t m_videoIdsFrom = 0;
    OwnedBufferList m_frameCopies;
    std::map<uint32_t, uint8_t> m_streamMap;
    int32_t m_privateSubType = 1;
    uint8_t m_truncated = 0;
};

} // namespace StreamParser
} // namespace Zolva
