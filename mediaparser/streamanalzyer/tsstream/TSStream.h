// CTSStream: reads MPEG-2 transport streams (ISO/IEC 13818-1, 188-byte
// packets) into video and audio frames. Its own packet loop finds the sync
// bytes (resynchronising after damage), reads the program association and
// program map tables and hands the packets of every elementary PID to that
// PID's channel (CTsChnStream), which collects one PES packet at a time and
// turns it into a frame when the next PES of the PID begins (or at the end
// of the input). Frames come back through the inner sink, which numbers the
// program, copies the bytes and passes them on.
//
// Owns its channels and the copies of the frames of the current call (freed
// at the next ParseData). Tables are read from one packet each. One thread
// at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "mediaparser/streamanalzyer/FrameHelper.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"

namespace Zolva {
namespace StreamParser {

class CESParser;

// The elementary stream of one PID.
class CTsChnStream : public CFrameHelper {
public:
    // Collected bytes of one frame at most; a channel whose parser never
    // sees a picture drops what it holds when it would grow past this.
    static constexpr int kMaxCollected = 8 * 1024 * 1024;
    // All channels of a stream together hold at most this; the channel
    // that would pass it drops what it holds.
    static constexpr int64_t kMaxCollectedAll = 64 * 1024 * 1024;

    CTsChnStream(int32_t program, int32_t pid, int32_t index);
    ~CTsChnStream() override;

    // `collected` counts the bytes all channels of the stream hold. 0.
    int init(int32_t frameType, int32_t encodeType, IFrameCallBack* sink, int64_t* collected);
    // A changed stream type from a later map.
    void Update(int32_t frameType, int32_t encodeType);
    // 0; 6 for a null packet, a length other than 188 or a foreign PID;
    // 13 when the frame buffer cannot grow.
    int onPacket(int32_t pid, const uint8_t* packet, int length, const SPCalendar& privateTime);
    // End of input: delivers what is collected.
    void flush();

private:
    void buildFrame(int32_t rateHint, int32_t timestamp, const SPCalendar* privateTime, bool flushing);
    int collect(const uint8_t* data, int length);
    void clearCollected();
    void setParser();

    bool m_started = false;
    int32_t m_pid;
    int32_t m_index;
    int32_t m_program;
    int32_t m_ptsRate = 0;
    int32_t m_expectedCounter = 0;
    int32_t m_frameType = 0;
    int32_t m_encodeType = 0;
    PESHeaderInfo m_current;
    PESHeaderInfo m_new;
    SPGrowBuffer m_frame;
    // The collected bytes before this hold no picture: a PES that joins
    // them is searched from here on only.
    int m_searchedUpTo = 0;
    std::unique_ptr<CESParser> m_parser;
    IFrameCallBack* m_sink = nullptr;
    int64_t* m_collected = nullptr;
};

class CTSStream : public CStreamParseBase, private IFrameCallBack {
public:
    static constexpr int kPacketSize = 188;

    struct programeInfo {
        uint16_t pmtPid = 0;
        uint16_t program = 0;
        int32_t videoCount = 0;
        int32_t audioCount = 0;
    };

    CTSStream();
    ~CTSStream() override;

    int ParseData(CLogicData* data, IFrameCallBack* sink) override;
    int GetStreamType() override { return 12; }
    // End of input: the last packet is taken and every channel, in PID
    // order, delivers what it has collected.
    int FlushData(CLogicData* data, IFrameCallBack* sink) override;

    // Frame type and encode type of a map's stream_type: 0, or 6 for a
    // type that is not taken.
    static int GetEncodeType(uint8_t streamType, int32_t& frameType, int32_t& encodeType);
    // 0 or 13.
    int AddStream(int32_t program, int32_t pid, int32_t frameType, int32_t encodeType, int32_t index);

protected:
    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override { return false; }
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
    bool IsHeaderWord(uint32_t window) override { return (window >> 24) == 0x47; }
    void DeliverFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void BeginParse() override { m_frameCopies.clear(); }

private:
    // Inner sink: the frames of every channel.
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

    int processPacket(const SP_FRAME_INFO& record);
    int parsePAT(const uint8_t* packet);
    int parsePMT(uint16_t pid, const uint8_t* packet);
    void ClearStreamMap();

    bool m_patSeen = false;
    std::map<uint16_t, uint16_t> m_pmtMap;
    std::map<uint16_t, programeInfo> m_programMap;
    std::map<uint16_t, std::unique_ptr<CTsChnStream>> m_streamMap;
    SPCalendar m_privateTime;
    OwnedBufferList m_frameCopies;
    std::map<uint16_t, uint8_t> m_continuity;
    // Bytes the channels hold.
    int64_t m_collected = 0;
};

} // namespace StreamParser
} // namespace Zolva
