// The vendor PS demultiplexer on hand-built streams: pack frame numbers,
// stream maps with descriptors (whole, short and overlong), frames grouped
// by the header markers, B-frame numbering, 45 kHz clocks, the calendar
// carry, resynchronisation after garbage and the buffer limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mediaparser/streamanalzyer/mpeg-2/MPEG2PSDemux.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"

namespace vl_test_MPEG2PSDemuxTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;

namespace {

struct Frame {
    SP_FRAME_INFO info;
    Bytes bytes;
};

class Owner : public IDemuxFrameCallBack {
public:
    int onDemuxedFrame(SP_FRAME_INFO* info) override
    {
        frames.push_back({*info, Bytes(info->frameptr, info->frameptr + info->framedatalen)});
        return 0;
    }
    std::vector<Frame> frames;
};

struct Calendar {
    int year, month, day, hour, minute, second, millisecond;
};

Bytes timeDescriptor(const Calendar& c)
{
    const int y = c.year - 2000;
    return {0x40, 10, 'H', 'K', 0, 0, uint8_t(y), uint8_t(c.month << 4 | c.day >> 1),
            uint8_t((c.day & 1) << 7 | c.hour << 2 | c.minute >> 4), uint8_t((c.minute & 0xF) << 4 | c.second >> 2),
            uint8_t((c.second & 3) << 6 | c.millisecond >> 5), uint8_t((c.millisecond & 0x1F) << 3 | 5)};
}

Bytes videoDescriptor(int width, int height, bool interlaced, int bFrames, uint32_t interval)
{
    return {0x42, 14, 0, 1, 0, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height),
            uint8_t((interlaced ? 0x80 : 0) | bFrames << 5), 0, 0, uint8_t(interval >> 15), uint8_t(interval >> 7),
            uint8_t((interval & 0x7F) << 1)};
}

Bytes audioDescriptor(uint32_t sampleRate, uint32_t bitRate)
{
    return {0x43, 9, 0, 1, 1, uint8_t(sampleRate >> 14), uint8_t(sampleRate >> 6), uint8_t((sampleRate & 0x3F) << 2),
            uint8_t(bitRate >> 14), uint8_t(bitRate >> 6), uint8_t((bitRate & 0x3F) << 2)};
}

const Calendar kStart = {2023, 12, 31, 23, 59, 59, 100};

// Marker byte of the last PES header byte: bit 1 continues the frame
// being collected, bit 0 says more payloads of it follow.
Bytes marker(uint8_t bits)
{
    return {uint8_t(0xFC | bits)};
}

Bytes videoPes(uint64_t pts, bool priority, const Bytes& payload, uint8_t markerBits = 0)
{
    Pes p;
    p.pts = pts;
    p.priority = priority;
    p.extraHeader = marker(markerBits);
    p.payload = payload;
    return pes(p);
}

// Pack, stream map and the I frame's PES.
Bytes keyFrameUnit(uint8_t videoType, uint32_t frameNumber, uint64_t pts, const Bytes& payload, int bFrames = 2,
                   uint32_t interval = 3600, const Calendar& time = kStart)
{
    Bytes b = packHeader(pts, frameNumber);
    append(b, streamMap(timeDescriptor(time), {{videoType, 0xE0, videoDescriptor(704, 576, false, bFrames, interval)},
                                                 {0x0F, 0xC0, audioDescriptor(16000, 32000)}}));
    append(b, videoPes(pts, true, payload));
    return b;
}

struct Demux {
    Demux()
    {
        EXPECT_EQ(demux.allocateBuffers(), 0u);
        demux.setOwner(&owner);
    }
    uint32_t feed(const Bytes& b, int endOfBlock = 0) { return demux.inputData(endOfBlock, b.data(), int(b.size())); }
    CMPEG2PSDemux demux;
    Owner owner;
};

} // namespace

TEST(MPEG2PSDemux, KeyFrameFromPackAndStreamMap)
{
    Demux d;
    const Bytes payload(300, 0x11);
    EXPECT_EQ(d.feed(keyFrameUnit(0x02, 42, 90000, payload)), 0u);
    ASSERT_EQ(d.owner.frames.size(), 1u);
    const SP_FRAME_INFO& f = d.owner.frames[0].info;
    EXPECT_EQ(d.owner.frames[0].bytes, payload);
    EXPECT_EQ(f.frametype, 1);
    EXPECT_EQ(f.framesubtype, 0);
    EXPECT_EQ(f.encodetype, 9);
    EXPECT_EQ(f.streamtype, 145);
    EXPECT_EQ(f.frameseq, 42);
    EXPECT_EQ(f.timestamp, 1000); // 90 kHz PTS 90000, kept at 45 kHz
    EXPECT_EQ(f.width, 704);
    EXPECT_EQ(f.height, 576);
    EXPECT_EQ(f.rate, 25);
    EXPECT_EQ(f.deinterlace, 2);
    EXPECT_EQ(f.bframecount, 2);
    EXPECT_EQ(f.year, 2023);
    EXPECT_EQ(f.month, 12);
    EXPECT_EQ(f.day, 31);
    EXPECT_EQ(f.hour, 23);
    EXPECT_EQ(f.minute, 59);
    EXPECT_EQ(f.second, 59);
    EXPECT_EQ(f.millisecond, 100);
}

TEST(MPEG2PSDemux, PAndBFramesNumberedFromThePack)
{
    Demux d;
    d.feed(keyFrameUnit(0x02, 40, 90000, Bytes(100, 1)));
    // P frame 43, 40 ms later: the calendar moves with the PTS.
    Bytes stream = packHeader(93600, 43);
    append(stream, videoPes(93600, true, Bytes(100, 2)));
    for (int k = 0; k < 3; ++k) {
        append(stream, packHeader(97200));
        append(stream, videoPes(97200 + 3600 * k, false, Bytes(50, uint8_t(3 + k))));
    }
    d.feed(stream);
    const auto& frames = d.owner.frames;
    ASSERT_EQ(frames.size(), 4u); // the third B frame has no place
    EXPECT_EQ(frames[1].info.framesubtype, 1);
    EXPECT_EQ(frames[1].info.frameseq, 43);
    EXPECT_EQ(frames[1].info.millisecond, 140);
    EXPECT_EQ(frames[2].info.framesubtype, 2);
    EXPECT_EQ(frames[2].info.frameseq, 44);
    EXPECT_EQ(frames[3].info.framesubtype, 2);
    EXPECT_EQ(frames[3].info.frameseq, 45);
    EXPECT_EQ(frames[3].bytes, Bytes(50, 4));
}

TEST(MPEG2PSDemux, MarkersGroupPayloadsAndHoldFramesBack)
{
    // MPEG-2: a frame in two packets, the second continuing the first.
    {
        Demux d;
        Bytes b = packHeader(90000, 1);
        append(b, streamMap({}, {{0x02, 0xE0, videoDescriptor(352, 288, false, 0, 3600)}}));
        append(b, videoPes(90000, true, Bytes(40, 1), 1));
        append(b, videoPes(90000, true, Bytes(30, 2), 2));
        d.feed(b);
        ASSERT_EQ(d.owner.frames.size(), 1u);
        Bytes expect(40, 1);
        expect.insert(expect.end(), 30, 2);
        EXPECT_EQ(d.owner.frames[0].bytes, expect);
    }
    // H.264: a frame waits for a packet of another unit before it goes out.
    {
        Demux d;
        d.feed(keyFrameUnit(0x1B, 7, 90000, Bytes(80, 1)));
        EXPECT_TRUE(d.owner.frames.empty());
        Bytes p = packHeader(93600, 8);
        append(p, videoPes(93600, true, Bytes(60, 2)));
        d.feed(p);
        ASSERT_EQ(d.owner.frames.size(), 1u);
        EXPECT_EQ(d.owner.frames[0].info.framesubtype, 0);
        EXPECT_EQ(d.owner.frames[0].info.encodetype, 4);
        EXPECT_EQ(d.owner.frames[0].bytes, Bytes(80, 1));
    }
    // End of block: everything of the block is one frame.
    {
        Demux d;
        Bytes b = keyFrameUnit(0x1B, 7, 90000, Bytes(80, 1));
        append(b, videoPes(90000, true, Bytes(20, 2)));
        d.feed(b, 1);
        ASSERT_EQ(d.owner.frames.size(), 1u);
        EXPECT_EQ(d.owner.frames[0].info.framedatalen, 100);
    }
}

TEST(MPEG2PSDemux, AudioAndPrivateFrames)
{
    for (bool mediaInfo : {false, true}) {
        SCOPED_TRACE(mediaInfo);
        Demux d;
        if (mediaInfo) {
            uint8_t header[40] = {};
            header[14] = 2;
            header[15] = 16;
            header[16] = 0x44; // 44100
            header[17] = 0xAC;
            EXPECT_EQ(d.demux.setMediaInfo(header), 0u);
        }
        Bytes b = keyFrameUnit(0x02, 1, 90000, Bytes(10, 1));
        Pes audio;
        audio.id = 0xC0;
        audio.pts = 90000;
        audio.extraHeader = marker(0);
        audio.payload.assign(64, 7);
        append(b, pes(audio));
        Pes data = audio;
        data.id = 0xBD;
        append(b, pes(data));
        d.feed(b);
        ASSERT_EQ(d.owner.frames.size(), 3u);
        const SP_FRAME_INFO& a = d.owner.frames[1].info;
        EXPECT_EQ(a.frametype, 2);
        EXPECT_EQ(a.encodetype, 26);
        EXPECT_EQ(a.frameseq, -1);
        EXPECT_EQ(a.bitspersec, 32000u);
        EXPECT_EQ(a.samplespersec, mediaInfo ? 44100 : 16000);
        EXPECT_EQ(a.bitspersample, mediaInfo ? 16 : 2);
        EXPECT_EQ(a.channels, mediaInfo ? 2 : 1);
        EXPECT_EQ(d.owner.frames[2].info.frametype, 3);
        EXPECT_EQ(d.owner.frames[2].info.frameseq, -1);
    }
    EXPECT_EQ(CMPEG2PSDemux().setMediaInfo(nullptr), CMPEG2PSDemux::kBadArgument);
}

TEST(MPEG2PSDemux, ShortAndOverlongDescriptors)
{
    // A video descriptor whose length byte says 4: its fixed positions
    // would lie in the audio descriptor behind it and are not read.
    {
        Demux d;
        Bytes shortVideo = {0x42, 4, 0, 1, 0, 0};
        Bytes descriptors = shortVideo;
        append(descriptors, audioDescriptor(8000, 16000));
        Bytes b = packHeader(90000, 1);
        append(b, streamMap({}, {{0x02, 0xE0, descriptors}}));
        append(b, videoPes(90000, true, Bytes(10, 1)));
        d.feed(b);
        ASSERT_EQ(d.owner.frames.size(), 1u);
        EXPECT_EQ(d.owner.frames[0].info.width, 0);
        EXPECT_EQ(d.owner.frames[0].info.height, 0);
    }
    // A descriptor longer than what is left of the map: the map is refused,
    // and the packets behind it are no frames.
    {
        Demux d;
        Bytes overlong = {0x40, 60, 'H', 'K', 1, 2, 3};
        Bytes b = packHeader(90000, 1);
        append(b, streamMap(overlong, {{0x02, 0xE0, {}}}));
        append(b, videoPes(90000, true, Bytes(10, 1)));
        d.feed(b);
        EXPECT_TRUE(d.owner.frames.empty());
        // The next good pack and map are read.
        d.feed(keyFrameUnit(0x02, 9, 90000, Bytes(10, 2)));
        ASSERT_EQ(d.owner.frames.size(), 1u);
        EXPECT_EQ(d.owner.frames[0].info.frameseq, 9);
    }
}

TEST(MPEG2PSDemux, GarbageBetweenPacksResynchronises)
{
    Demux d;
    Bytes b = {0x12, 0x34, 0x56};
    append(b, keyFrameUnit(0x02, 1, 90000, Bytes(10, 1)));
    for (int k = 0; k < 500; ++k)
        b.push_back(uint8_t(0x80 + k % 7));
    append(b, packHeader(93600, 2));
    append(b, videoPes(93600, true, Bytes(10, 2)));
    // In pieces that cut every unit somewhere.
    for (size_t at = 0; at < b.size(); at += 7)
        d.demux.inputData(0, b.data() + at, int(std::min<size_t>(7, b.size() - at)));
    ASSERT_EQ(d.owner.frames.size(), 2u);
    EXPECT_EQ(d.owner.frames[1].info.frameseq, 2);
    EXPECT_EQ(d.owner.frames[1].bytes, Bytes(10, 2));

    // A pack header that is no MPEG-2 pack is a bad unit: the demultiplexer
    // goes on at the next pack header it holds.
    Bytes mpeg1 = packHeader(97200, 3);
    mpeg1[4] = 0x21;
    append(mpeg1, videoPes(97200, true, Bytes(10, 3)));
    append(mpeg1, packHeader(100800, 4));
    append(mpeg1, videoPes(100800, true, Bytes(10, 4)));
    d.feed(mpeg1);
    ASSERT_EQ(d.owner.frames.size(), 3u);
    EXPECT_EQ(d.owner.frames[2].info.frameseq, 4);
    EXPECT_EQ(d.owner.frames[2].bytes, Bytes(10, 4));
}

TEST(MPEG2PSDemux, InputBufferLimits)
{
    CMPEG2PSDemux none;
    const uint8_t one = 0;
    EXPECT_EQ(none.inputData(0, &one, 1), CMPEG2PSDemux::kBufferFull);

    Demux d;
    EXPECT_EQ(d.demux.inputData(0, nullptr, 10), CMPEG2PSDemux::kBadArgument);
    EXPECT_EQ(d.demux.inputData(0, &one, 0), CMPEG2PSDemux::kBadArgument);
    Bytes big(CMPEG2PSDemux::kInputSize + 1, 0);
    EXPECT_EQ(d.demux.inputData(0, big.data(), int(big.size())), CMPEG2PSDemux::kBufferFull);
    EXPECT_EQ(d.demux.inputData(0, big.data(), CMPEG2PSDemux::kInputSize), 0u);

    // Nine bytes of a pack header wait for the rest: the buffer holds them.
    Demux e;
    const Bytes start = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4};
    e.feed(start);
    EXPECT_EQ(e.demux.inputData(0, big.data(), CMPEG2PSDemux::kInputSize - 8), CMPEG2PSDemux::kBufferFull);
}

TEST(MPEG2PSDemux, CalendarCarry)
{
    struct Case {
        Calendar from;
        int64_t ms;
        Calendar to;
    };
    const Case cases[] = {
        {{2023, 12, 31, 23, 59, 59, 990}, 20, {2024, 1, 1, 0, 0, 0, 10}},
        {{2024, 2, 28, 23, 59, 59, 500}, 600, {2024, 2, 29, 0, 0, 0, 100}},
        {{2023, 2, 28, 23, 0, 0, 0}, 3600000, {2023, 3, 1, 0, 0, 0, 0}},
        {{2100, 2, 28, 12, 0, 0, 0}, 43200000, {2100, 3, 1, 0, 0, 0, 0}},
        {{2000, 2, 28, 12, 0, 0, 0}, 43200000, {2000, 2, 29, 0, 0, 0, 0}},
        {{2024, 4, 30, 22, 30, 0, 0}, 5400000, {2024, 5, 1, 0, 0, 0, 0}},
        {{2024, 1, 1, 0, 0, 0, 0}, 95443717, {2024, 1, 2, 2, 30, 43, 717}},
        // Back: borrowing through the year's and February's ends.
        {{2024, 1, 1, 0, 0, 0, 10}, -20, {2023, 12, 31, 23, 59, 59, 990}},
        {{2024, 3, 1, 0, 0, 0, 0}, -1, {2024, 2, 29, 23, 59, 59, 999}},
        {{2024, 1, 2, 2, 30, 43, 717}, -95443717, {2024, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PSUnitInfo u;
        u.year = c.from.year;
        u.month = c.from.month;
        u.day = c.from.day;
        u.hour = c.from.hour;
        u.minute = c.from.minute;
        u.second = c.from.second;
        u.millisecond = c.from.millisecond;
        CMPEG2PSDemux::advanceCalendar(u, c.ms);
        const Calendar got = {u.year, u.month, u.day, u.hour, u.minute, u.second, u.millisecond};
        EXPECT_EQ(std::memcmp(&got, &c.to, sizeof got), 0)
            << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":" << got.minute << ":"
            << got.second << "." << got.millisecond;
    }

    // Through the stream: a PTS that wrapped still counts forwards, past
    // the 33-bit wrap and past 2^32 where the writer fills the field from a
    // 32-bit value.
    for (uint64_t key : {0xFFFFFFF0ull, 0x1FFFFFFF0ull}) {
        Demux w;
        w.feed(keyFrameUnit(0x02, 1, key, Bytes(10, 1)));
        Bytes p = packHeader(0x1000, 2);
        append(p, videoPes(90 * 2 + 16, true, Bytes(10, 2)));
        w.feed(p);
        ASSERT_EQ(w.owner.frames.size(), 2u);
        EXPECT_EQ(w.owner.frames[1].info.millisecond, 102) << key;
        EXPECT_EQ(w.owner.frames[1].info.second, 59) << key;
    }
    Demux d;
    d.feed(keyFrameUnit(0x02, 1, 0x1FFFFFFF0ull, Bytes(10, 1)));
    Bytes p = packHeader(0x1000, 2);
    append(p, videoPes(90 * 2 + 16, true, Bytes(10, 2)));
    d.feed(p);
    ASSERT_EQ(d.owner.frames.size(), 2u);
    // Then I/P units 1/30 s apart, whose thirds of a millisecond add up to
    // the true step from the key frame; one earlier than the unit before
    // takes the calendar back by the distance, and one before the key frame
    // back across the wrap and the minute.
    const struct {
        uint64_t pts; // 90 kHz
        Calendar at;
    } later[] = {
        {3196, {2023, 12, 31, 23, 59, 59, 135}},
        {6196, {2023, 12, 31, 23, 59, 59, 169}},
        {9196, {2023, 12, 31, 23, 59, 59, 202}},
        {3196, {2023, 12, 31, 23, 59, 59, 135}},
        {0x1FFFFFFF0ull - 90000, {2023, 12, 31, 23, 59, 58, 100}},
    };
    for (const auto& u : later) {
        Bytes b = packHeader(u.pts, uint32_t(d.owner.frames.size() + 1));
        append(b, videoPes(u.pts, true, Bytes(10, 3)));
        d.feed(b);
        const SP_FRAME_INFO& f = d.owner.frames.back().info;
        const Calendar got = {f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond};
        EXPECT_EQ(std::memcmp(&got, &u.at, sizeof got), 0)
            << "PTS " << u.pts << ": " << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":"
            << got.minute << ":" << got.second << "." << got.millisecond;
    }
    EXPECT_EQ(d.owner.frames.size(), 2u + std::size(later));
}

// The time descriptor's millisecond is ten bits; what no millisecond can be
// reads as 999, within its second.
TEST(MPEG2PSDemux, TheMillisecondIsTenBits)
{
    for (int written : {0, 255, 256, 300, 511, 512, 768, 999, 1000, 1023}) {
        Demux d;
        Calendar time = kStart;
        time.millisecond = written;
        d.feed(keyFrameUnit(0x02, 1, 90000, Bytes(10, 1), 2, 3600, time));
        ASSERT_EQ(d.owner.frames.size(), 1u);
        const SP_FRAME_INFO& f = d.owner.frames[0].info;
        EXPECT_EQ(std::vector<int>({f.second, f.millisecond}), std::vector<int>({59, std::min(written, 999)}))
            << written;
    }
}

TEST(MPEG2PSDemux, EncodeTypesOfStreamTypes)
{
    const int32_t table[][2] = {{0x02, 9},   {0x03, 31}, {0x04, 31}, {0x0F, 26}, {0x10, 1},
                                {0x1B, 4},   {0x24, 12}, {0x81, 49}, {0x90, 14}, {0x91, 22},
                                {0x92, 34},  {0x93, 25}, {0x99, 8},  {0xB0, 129}, {0x06, 0}};
    for (const auto& row : table)
        EXPECT_EQ(CMPEG2PSDemux::hikEncodeType(row[0]), row[1]) << row[0];
}

} // namespace vl_test_MPEG2PSDemuxTest
