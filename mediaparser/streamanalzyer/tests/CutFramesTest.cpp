// The frame cutter on the video payloads of ffmpeg program streams (each
// codec found without being told, frames equal to ffprobe's), on hand-made
// H.264 payloads (parameter sets in small packets, start codes split over
// two packets, field pairs and lone fields, the payload that tells the
// codec), on marker-framed streams, and on streams whose frames never end,
// with and without a picture, or whose picture runs past the cap. The time
// each frame takes from the packets of its access unit (the slice's packet
// behind untimed parameter sets, the units in front of the first frame
// that detection let go), and where the sink is told each frame begins.
#include <gtest/gtest.h>

#include <algorithm>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/mpeg-2/CutFrames.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/BitWriter.h"
#include "mediaparser/tests/SvacWriter.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "tests/support/MediaTools.h"

namespace vl_test_CutFramesTest {

using namespace Zolva::StreamParser;
using namespace MediaTools;
using PsBuilder::append;
using Bytes = std::vector<uint8_t>;

namespace {

PESPayload payloadOf(const Bytes& b, uint8_t marker = 0)
{
    PESPayload p{};
    p.data = b.data();
    p.length = uint32_t(b.size());
    p.headerTail = marker;
    return p;
}

// A frame with what the cutter told of it while the sink had it.
struct Seen : ReaderTest::Frame {
    int64_t start = -1;
    bool timed = false;
    uint64_t pts = 0;
    bool own = false;
};

struct Recorder : IFrameCallBack {
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        Seen f;
        f.info = *info;
        if (info->frameptr && info->framedatalen > 0)
            f.bytes.assign(info->frameptr, info->frameptr + info->framedatalen);
        f.start = cut->frameStart();
        f.timed = cut->frameTime(f.pts);
        f.own = cut->frameTimeIsOwn();
        frames.push_back(std::move(f));
        return 0;
    }
    const CCutFrames* cut = nullptr;
    std::vector<Seen> frames;
};

// Feeds payloads and keeps them joined: the input positions the cutter
// tells count these bytes.
struct Cutter {
    Cutter()
    {
        cut.setSink(&sink);
        sink.cut = &cut;
    }
    int feed(const Bytes& b, uint8_t marker = 0, int64_t pts = -1)
    {
        EXPECT_EQ(cut.bytesFed(), int64_t(joined.size()));
        append(joined, b);
        return cut.input(payloadOf(b, marker), pts >= 0, uint64_t(pts));
    }
    CCutFrames cut;
    Recorder sink;
    Bytes joined;
};

// Every frame's bytes lie in the input where the cutter said it begins.
void expectStartsWhereTheBytesLie(const Cutter& c)
{
    for (size_t k = 0; k < c.sink.frames.size(); ++k) {
        const Seen& f = c.sink.frames[k];
        ASSERT_GE(f.start, 0) << "frame " << k;
        ASSERT_LE(f.start + int64_t(f.bytes.size()), int64_t(c.joined.size())) << "frame " << k;
        EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), c.joined.begin() + f.start)) << "frame " << k;
    }
}

std::vector<Bytes> frameBytes(const Cutter& c)
{
    std::vector<Bytes> out;
    for (const Seen& f : c.sink.frames)
        out.push_back(f.bytes);
    return out;
}

// Video PES payloads of a program stream, in stream order.
std::vector<Bytes> videoPayloads(const Bytes& ps)
{
    std::vector<Bytes> out;
    size_t i = 0;
    while (i + 6 <= ps.size()) {
        if (ps[i] != 0 || ps[i + 1] != 0 || ps[i + 2] != 1) {
            ++i;
            continue;
        }
        const uint8_t id = ps[i + 3];
        if (id == 0xBA) {
            i += 14 + (i + 13 < ps.size() ? (ps[i + 13] & 7) : 0);
            continue;
        }
        if (id < 0xBB) {
            ++i;
            continue;
        }
        PESRange r;
        const int total = getPESPayload(ps.data() + i, int(ps.size() - i), r);
        if (id >= 0xE0 && id <= 0xEF && r.length > 0)
            out.emplace_back(r.data, r.data + r.length);
        i += size_t(total);
    }
    return out;
}

int subTypeOf(char t)
{
    return t == 'I' ? 0 : t == 'P' ? 1 : t == 'B' ? 2 : -1;
}

// --- Hand-made H.264 -------------------------------------------------------

Bytes nal(std::initializer_list<uint8_t> header, const Bytes& payload)
{
    Bytes out;
    appendNal(out, header, payload);
    return out;
}

Bytes sps(bool frameMbsOnly)
{
    BitWriter w;
    w.bits(66, 8);
    w.bits(0, 8);
    w.bits(30, 8);
    w.ue(0);
    w.ue(0); // log2_max_frame_num_minus4
    w.ue(2); // pic_order_cnt_type
    w.ue(1);
    w.bit(0);
    w.ue(21); // 352
    w.ue(frameMbsOnly ? 17 : 8);
    w.bit(frameMbsOnly);
    if (!frameMbsOnly)
        w.bit(0);
    w.bit(1);
    w.bit(0);
    w.bit(0);
    w.trailing();
    return nal({0x67}, w.bytes());
}

Bytes pps()
{
    BitWriter w;
    w.ue(0);
    w.ue(0);
    w.bit(0);
    w.bit(0);
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.bit(0);
    w.bits(0, 2);
    w.se(0);
    w.se(0);
    w.se(0);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.trailing();
    return nal({0x68}, w.bytes());
}

// A slice: I (slice_type 7) or P (5); field 0 frame, 1 top, 2 bottom;
// `size` bytes in all.
Bytes slice(bool idr, bool intra, int field, size_t size, bool fieldsCoded = false)
{
    BitWriter w;
    w.ue(0);
    w.ue(intra ? 7 : 5);
    w.ue(0);
    w.bits(1, 4);
    if (fieldsCoded) {
        w.bit(field != 0);
        if (field != 0)
            w.bit(field == 2);
    }
    if (idr)
        w.ue(0);
    w.trailing();
    Bytes b = nal({uint8_t(idr ? 0x65 : 0x41)}, w.bytes());
    b.resize(size, 0x5A);
    return b;
}

// A key access unit: parameter sets and an IDR slice.
Bytes keyUnit()
{
    Bytes b = sps(true);
    append(b, pps());
    append(b, slice(true, true, 0, 200));
    return b;
}

} // namespace

TEST(CutFrames, FfmpegProgramStreamsOfEachCodec)
{
    if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    struct Variant {
        const char* name;
        const char* encode;
        const char* esFormat;
        int32_t type;
    };
    const Variant variants[] = {
        {"h264", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 2", "h264", 4},
        {"h265", "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=none -g 25 -bf 2", "hevc", 12},
        {"mpeg2", "-c:v mpeg2video -g 12 -bf 2", "mpeg2video", 9},
        {"mpeg4", "-c:v mpeg4 -flags +bitexact -g 25 -bf 2", "m4v", 1},
    };
    TempDir dir;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string ps = dir.file(std::string(v.name) + ".vob");
        const std::string es = dir.file(std::string(v.name) + ".es");
        int rc = 0;
        runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 50 ") +
                       v.encode + " -threads 1 -f vob '" + ps + "' 2>&1",
                   &rc);
        ASSERT_EQ(rc, 0);
        // The same stream without the container, for ffprobe's packets.
        runCommand("ffmpeg -nostdin -v error -y -i '" + ps + "' -c:v copy -f " + v.esFormat + " '" + es + "' 2>&1", &rc);
        ASSERT_EQ(rc, 0);
        const Bytes elementary = readFile(es);
        const std::vector<ProbeFrame> probed = probeFrames(es);
        ASSERT_EQ(probed.size(), 50u);

        Cutter c;
        Bytes joinedPayloads;
        for (const Bytes& payload : videoPayloads(readFile(ps))) {
            EXPECT_EQ(c.feed(payload), 0);
            append(joinedPayloads, payload);
        }
        ASSERT_EQ(joinedPayloads, elementary);
        EXPECT_EQ(c.cut.type(), v.type);
        c.cut.flush();

        const auto& frames = c.sink.frames;
        ASSERT_EQ(frames.size(), probed.size());
        Bytes joined;
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE(k);
            const SP_FRAME_INFO& f = frames[k].info;
            const int64_t at = int64_t(joined.size());
            // ffprobe gives the zero of a four-byte H.265 start code to the
            // frame before; the cutter gives it to the frame it begins.
            if (v.type == 12 && at + 1 == probed[k].pos)
                EXPECT_EQ(elementary[size_t(at)], 0);
            else
                EXPECT_EQ(at, probed[k].pos);
            append(joined, frames[k].bytes);
            EXPECT_EQ(f.frametype, 1);
            EXPECT_EQ(f.streamtype, 11);
            EXPECT_EQ(f.encodetype, v.type);
            EXPECT_EQ(f.deinterlace, 2);
            EXPECT_EQ(f.valid, 0);
            EXPECT_EQ(f.framesubtype, subTypeOf(probed[k].type));
            EXPECT_EQ(f.framesubtype == 0, probed[k].key);
        }
        EXPECT_EQ(joined, elementary);
    }
}

TEST(CutFrames, ParameterSetsInSmallPacketsStartTheFirstFrame)
{
    Cutter c;
    const Bytes noise = {0x11, 0x22, 0x33};
    const Bytes s = sps(true), p = pps();
    const Bytes idr = slice(true, true, 0, 400);
    const Bytes next = slice(false, false, 0, 300);
    c.feed(noise);
    c.feed(s);
    c.feed(p);
    EXPECT_EQ(c.cut.type(), 0);
    c.feed(idr); // completes the evidence
    EXPECT_EQ(c.cut.type(), 4);
    c.feed(next);
    c.cut.flush();
    ASSERT_EQ(c.sink.frames.size(), 2u);
    Bytes first = s;
    append(first, p);
    append(first, idr);
    EXPECT_EQ(c.sink.frames[0].bytes, first);
    EXPECT_EQ(c.sink.frames[0].info.framesubtype, 0);
    EXPECT_EQ(c.sink.frames[0].info.width, 352);
    EXPECT_EQ(c.sink.frames[0].info.height, 288);
    EXPECT_EQ(c.sink.frames[1].bytes, next);
    EXPECT_EQ(c.sink.frames[1].info.framesubtype, 1);

    // A large block that completes no evidence drops what was collected:
    // the parameter sets before it no longer count.
    Cutter d;
    d.feed(s);
    d.feed(p);
    d.feed(Bytes(200, 0x44));
    d.feed(idr);
    EXPECT_EQ(d.cut.type(), 0);

    // A long SEI unit in a packet of its own between the parameter sets and
    // the picture (our own program-stream writer cuts frames so) belongs to
    // the first frame.
    Cutter e;
    const Bytes sei = nal({0x06}, Bytes(300, 0x55));
    e.feed(s);
    e.feed(p);
    e.feed(sei);
    e.feed(idr);
    e.feed(next);
    e.cut.flush();
    ASSERT_EQ(e.sink.frames.size(), 2u);
    Bytes withSei = s;
    append(withSei, p);
    append(withSei, sei);
    append(withSei, idr);
    EXPECT_EQ(e.sink.frames[0].bytes, withSei);

    // A writer's own SEI of some kilobytes behind the parameter sets, in
    // packets of 1400 bytes: the packets that go on with it, showing no
    // unit of their own, keep what came before them, up to the slice. A
    // large block behind an SEI that ends in its packet drops it all, as
    // behind the parameter sets.
    Bytes big = {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE3};
    big.resize(big.size() + 2000, 0x55);
    Bytes unit = s;
    append(unit, p);
    append(unit, nal({0x06}, big));
    append(unit, idr);
    Cutter f;
    for (size_t at = 0; at < unit.size(); at += 1400)
        f.feed(Bytes(unit.begin() + ptrdiff_t(at), unit.begin() + ptrdiff_t(std::min(unit.size(), at + 1400))));
    EXPECT_EQ(f.cut.type(), 4);
    f.feed(next);
    f.cut.flush();
    ASSERT_EQ(f.sink.frames.size(), 2u);
    EXPECT_EQ(f.sink.frames[0].bytes, unit);
    EXPECT_EQ(f.sink.frames[0].info.framesubtype, 0);
    Cutter g;
    g.feed(s);
    g.feed(p);
    g.feed(sei);
    g.feed(Bytes(200, 0x44));
    g.feed(idr);
    EXPECT_EQ(g.cut.type(), 0);
}

// The payload that tells the codec is cut like any other: access units in
// it, or in it and the small payloads kept before it, are frames of their
// own. So is the first payload of a codec its owner names.
TEST(CutFrames, ThePayloadThatTellsTheCodecIsCutToo)
{
    const Bytes s = sps(true), p = pps();
    const Bytes idr = slice(true, true, 0, 400);
    const Bytes au2 = slice(false, false, 0, 300), au3 = slice(false, false, 0, 200);
    Bytes au1 = s;
    append(au1, p);
    append(au1, idr);
    Bytes twoUnits = au1;
    append(twoUnits, au2);
    Bytes idrAndNext = idr;
    append(idrAndNext, au2);
    struct Case {
        const char* name;
        int32_t type;
        std::vector<Bytes> payloads;
    } cases[] = {
        {"detected in the payload", 0, {twoUnits, au3}},
        {"detected with the small payloads before", 0, {s, p, idrAndNext, au3}},
        {"named by the owner", 4, {twoUnits, au3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cutter c;
        c.cut.setType(k.type);
        for (const Bytes& payload : k.payloads)
            EXPECT_EQ(c.feed(payload), 0);
        c.cut.flush();
        EXPECT_EQ(c.cut.type(), 4);
        ASSERT_EQ(c.sink.frames.size(), 3u);
        EXPECT_EQ(c.sink.frames[0].bytes, au1);
        EXPECT_EQ(c.sink.frames[0].info.framesubtype, 0);
        EXPECT_EQ(c.sink.frames[1].bytes, au2);
        EXPECT_EQ(c.sink.frames[2].bytes, au3);
    }
}

TEST(CutFrames, StartCodesSplitOverTwoPayloads)
{
    // Three access units cut at every position around the second and third
    // start codes: the frames stay the access units.
    const Bytes au1 = keyUnit();
    const Bytes au2 = slice(false, false, 0, 150);
    const Bytes au3 = slice(false, false, 0, 120);
    Bytes rest = au2;
    append(rest, au3);
    for (size_t cut = 0; cut <= rest.size(); cut += (cut < 12 || (cut > 140 && cut < 162) ? 1 : 29)) {
        SCOPED_TRACE(cut);
        Cutter c;
        c.feed(au1);
        c.feed(Bytes(rest.begin(), rest.begin() + long(cut)));
        c.feed(Bytes(rest.begin() + long(cut), rest.end()));
        c.cut.flush();
        EXPECT_EQ(frameBytes(c), (std::vector<Bytes>{au1, au2, au3}));
    }
}

// A key frame whose parameter set's or slice's start code straddles two
// payloads while the codec is still unknown (a writer that cuts payloads by
// size): detection finds the codec there, the first frame begins at the
// start code's first byte, and the pictures behind it come out. At the
// stream's first bytes and behind the rest of a picture that shows no
// codec; the key frame's rest in one payload with what follows, or cut
// again where its slice begins.
TEST(CutFrames, AKeyFrameWhoseStartCodeStraddlesTwoPayloadsTellsTheCodec)
{
    const Bytes s = sps(true), p = pps(), idr = slice(true, true, 0, 400);
    const Bytes p1 = slice(false, false, 0, 300), p2 = slice(false, false, 0, 200);
    Bytes key = s;
    append(key, p);
    append(key, idr);
    const size_t idrAt = s.size() + p.size();
    const struct {
        const char* name;
        size_t at;
    } units[] = {{"SPS", 0}, {"PPS", s.size()}, {"IDR slice", idrAt}};
    for (const Bytes& lead : {Bytes{}, Bytes(300, 0x5A)}) {
        Bytes stream = lead;
        append(stream, key);
        append(stream, p1);
        append(stream, p2);
        for (const auto& unit : units) {
            // Behind each byte of its 00 00 01 (the zero in front of it
            // goes with the payload before).
            for (size_t k = 2; k <= 4; ++k) {
                for (bool cutAtSlice : {false, true}) {
                    std::vector<size_t> cuts = {lead.size() + unit.at + k};
                    if (cutAtSlice && unit.at < idrAt)
                        cuts.push_back(lead.size() + idrAt);
                    else if (cutAtSlice)
                        continue;
                    cuts.push_back(stream.size());
                    SCOPED_TRACE(std::string(unit.name) + " after " + std::to_string(k) + " bytes, lead " +
                                 std::to_string(lead.size()) + (cutAtSlice ? ", cut at the slice" : ""));
                    // Each payload stamped; the codec found, and named.
                    Cutter c, named;
                    named.cut.setType(4);
                    for (size_t i = 0; i < cuts.size(); ++i) {
                        const Bytes payload(stream.begin() + long(i ? cuts[i - 1] : 0), stream.begin() + long(cuts[i]));
                        EXPECT_EQ(c.feed(payload, 0, 1000 * int64_t(i + 1)), 0);
                        named.feed(payload, 0, 1000 * int64_t(i + 1));
                    }
                    c.cut.flush();
                    named.cut.flush();
                    EXPECT_EQ(c.cut.type(), 4);
                    EXPECT_EQ(frameBytes(c), (std::vector<Bytes>{key, p1, p2}));
                    ASSERT_FALSE(c.sink.frames.empty());
                    EXPECT_EQ(c.sink.frames[0].start, int64_t(lead.size()));
                    EXPECT_EQ(c.sink.frames[0].info.framesubtype, 0);
                    EXPECT_EQ(c.sink.frames[0].info.width, 352);
                    // It begins in the first payload, and takes its time.
                    EXPECT_TRUE(c.sink.frames[0].own && c.sink.frames[0].pts == 1000);
                    expectStartsWhereTheBytesLie(c);
                    // As it would had the codec been known.
                    if (lead.empty()) {
                        ASSERT_EQ(named.sink.frames.size(), c.sink.frames.size());
                        for (size_t i = 0; i < c.sink.frames.size(); ++i) {
                            const Seen &f = c.sink.frames[i], &g = named.sink.frames[i];
                            EXPECT_TRUE(f.timed == g.timed && f.pts == g.pts && f.own == g.own)
                                << "frame " << i << ": " << f.timed << " " << f.pts << " " << f.own << " named "
                                << g.timed << " " << g.pts << " " << g.own;
                        }
                    }
                }
            }
        }
    }
}

// The same at the first bytes of ffmpeg streams of each codec detection
// tells: cut inside each start code of the first frame's units, the frames
// are still ffprobe's packets, the first with the whole of its first start
// code.
TEST(CutFrames, FfmpegStreamsCutInsideTheirFirstStartCodes)
{
    if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    const struct {
        const char* name;
        const char* encode;
        int32_t type;
    } variants[] = {
        {"h264", "-c:v libx264 -g 4 -bf 0", 4},
        {"hevc", "-c:v libx265 -x265-params log-level=none -g 4 -bf 0", 12},
        {"mpeg2video", "-c:v mpeg2video -g 4 -bf 0", 9},
    };
    TempDir dir;
    for (const auto& v : variants) {
        const std::string es = dir.file(std::string(v.name) + ".es");
        int rc = 0;
        runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 6 "
                               "-pix_fmt yuv420p ") +
                       v.encode + " -threads 1 -f " + v.name + " '" + es + "' 2>&1",
                   &rc);
        ASSERT_EQ(rc, 0) << v.name;
        const Bytes elementary = readFile(es);
        const std::vector<ProbeFrame> probed = probeFrames(es);
        ASSERT_EQ(probed.size(), 6u) << v.name;
        // The first frame's first start codes: its parameter sets, SEI and
        // first slice (MPEG-2: its headers and first slice).
        std::vector<size_t> codes;
        for (size_t i = 0; i + 3 < size_t(probed[1].pos) && codes.size() < 6; ++i) {
            if (elementary[i] == 0 && elementary[i + 1] == 0 && elementary[i + 2] == 1)
                codes.push_back(i);
        }
        for (size_t code : codes) {
            for (size_t cut = code + 1; cut <= code + 3; ++cut) {
                SCOPED_TRACE(std::string(v.name) + " cut at " + std::to_string(cut));
                Cutter c;
                c.feed(Bytes(elementary.begin(), elementary.begin() + long(cut)));
                c.feed(Bytes(elementary.begin() + long(cut), elementary.end()));
                c.cut.flush();
                EXPECT_EQ(c.cut.type(), v.type);
                ASSERT_EQ(c.sink.frames.size(), probed.size());
                Bytes joined;
                for (size_t k = 0; k < probed.size(); ++k) {
                    const Seen& f = c.sink.frames[k];
                    // ffprobe gives the zero of a four-byte H.265 start code
                    // to the frame before.
                    if (v.type == 12 && f.start + 1 == probed[k].pos)
                        EXPECT_EQ(elementary[size_t(f.start)], 0) << "frame " << k;
                    else
                        EXPECT_EQ(f.start, probed[k].pos) << "frame " << k;
                    EXPECT_EQ(f.info.framesubtype, subTypeOf(probed[k].type)) << "frame " << k;
                    append(joined, f.bytes);
                }
                EXPECT_EQ(joined, elementary);
            }
        }
    }
}

// An access unit whose picture comes behind units that are none (an SEI, a
// delimiter): a payload that ends a few bytes into the picture's first unit
// does not cut the units before it off as a frame of their own.
TEST(CutFrames, UnitsBeforeAPictureStayWithItWhereverThePayloadsEnd)
{
    const Bytes au1 = keyUnit();
    for (const Bytes& lead : {nal({0x06}, {0x05, 0x01, 0x00, 0x80}), nal({0x09}, {0xF0})}) {
        Bytes au2 = lead;
        append(au2, slice(false, false, 0, 150));
        const Bytes au3 = slice(false, false, 0, 120);
        Bytes rest = au2;
        append(rest, au3);
        // Around the slice's start code, 00 00 00 01 41 9A.
        for (size_t cut = lead.size() - 2; cut <= lead.size() + 8; ++cut) {
            SCOPED_TRACE(cut);
            Cutter c;
            c.feed(au1);
            c.feed(Bytes(rest.begin(), rest.begin() + long(cut)));
            c.feed(Bytes(rest.begin() + long(cut), rest.end()));
            c.cut.flush();
            EXPECT_EQ(frameBytes(c), (std::vector<Bytes>{au1, au2, au3}));
        }
    }
}

TEST(CutFrames, FieldPairsAndLoneFields)
{
    Cutter c;
    c.cut.setType(4);
    Bytes top = sps(false);
    append(top, pps());
    append(top, slice(true, true, 1, 200, true));
    c.feed(top);
    c.feed(slice(true, true, 2, 180, true)); // the pair's second field
    Bytes lone = nal({0x09}, {0xF0});         // delimiter, then one field
    append(lone, slice(false, true, 1, 160, true));
    c.feed(lone);
    Bytes after = nal({0x06}, {0x05, 0x01, 0x00, 0x80}); // SEI: the field ends alone
    append(after, slice(false, false, 0, 100, true));
    c.feed(after);
    c.cut.flush();

    const auto& frames = c.sink.frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].info.framedatalen, int(top.size()) + 180);
    EXPECT_EQ(frames[0].info.valid, 0);
    EXPECT_EQ(frames[0].info.truncated, 0);
    EXPECT_EQ(frames[0].info.height, 288);
    EXPECT_EQ(frames[1].bytes, lone);
    EXPECT_EQ(frames[1].info.valid, 11);
    EXPECT_EQ(frames[1].info.truncated, 1);
    EXPECT_EQ(frames[2].bytes, after);
}

TEST(CutFrames, MarkerFramedStreams)
{
    Cutter c;
    c.cut.setType(129);
    EXPECT_EQ(c.feed(Bytes(10, 1), 0x80 | 1), 0); // first of two
    EXPECT_EQ(c.feed(Bytes(5, 2), 0x80 | 2), 0);  // continues, last
    EXPECT_EQ(c.feed(Bytes(7, 3), 0x80), 0);      // a frame of its own
    EXPECT_EQ(c.feed(Bytes(9, 4), 0), 0);         // no markers: ignored
    c.cut.flush();                                // nothing twice
    ASSERT_EQ(c.sink.frames.size(), 2u);
    Bytes first(10, 1);
    first.insert(first.end(), 5, 2);
    EXPECT_EQ(c.sink.frames[0].bytes, first);
    EXPECT_EQ(c.sink.frames[0].info.encodetype, 129);
    EXPECT_EQ(c.sink.frames[0].info.streamtype, 11);
    EXPECT_EQ(c.sink.frames[1].bytes, Bytes(7, 3));

    // A frame still open at the end of input goes out at flush.
    Cutter d;
    d.cut.setType(129);
    d.feed(Bytes(6, 5), 0x80 | 1);
    d.cut.flush();
    ASSERT_EQ(d.sink.frames.size(), 1u);
    EXPECT_EQ(d.sink.frames[0].bytes, Bytes(6, 5));
}

TEST(CutFrames, RefusedInputs)
{
    Cutter c;
    c.cut.setType(3); // a codec without a parser
    EXPECT_EQ(c.feed(Bytes(100, 0)), 13);
    EXPECT_EQ(c.feed(Bytes(100, 0)), 13);
    PESPayload none{};
    EXPECT_EQ(c.cut.input(none), 13);
    c.cut.flush();
    EXPECT_TRUE(c.sink.frames.empty());
}

TEST(CutFrames, AFrameThatNeverEndsIsDroppedAtTheCap)
{
    Cutter c;
    const Bytes au1 = keyUnit();
    c.feed(au1);
    // Slice data without a start code, well past the cap.
    const Bytes chunk(60000, 0x5A);
    for (int64_t fed = 0; fed <= CCutFrames::kMaxFrame + 200000; fed += int64_t(chunk.size()))
        EXPECT_EQ(c.feed(chunk), 0);
    const Bytes au2 = slice(false, false, 0, 150);
    c.feed(au2);
    c.cut.flush();
    ASSERT_FALSE(c.sink.frames.empty());
    for (const Seen& f : c.sink.frames)
        EXPECT_LE(f.info.framedatalen, CCutFrames::kMaxFrame);
    // The stream goes on after the drop: the last frame ends with the
    // next access unit.
    const Bytes& last = c.sink.frames.back().bytes;
    ASSERT_GE(last.size(), au2.size());
    EXPECT_TRUE(std::equal(au2.begin(), au2.end(), last.end() - long(au2.size())));
}

// A picture whose slices run past the cap is dropped whole: its further
// slices (first_mb_in_slice above 0) are no frame of their own, and the
// next picture starts the next frame, wherever the payloads are cut.
TEST(CutFrames, APictureDroppedAtTheCapTakesItsLaterSlicesAlong)
{
    const Bytes au1 = keyUnit();
    const Bytes au2 = slice(false, false, 0, 150), au3 = slice(false, false, 0, 120);
    // Slices of one picture: the first, then many with first_mb_in_slice 1.
    Bytes picture = slice(false, false, 0, 1000);
    while (picture.size() <= size_t(CCutFrames::kMaxFrame) + 200000) {
        Bytes later = nal({0x41}, {0x40});
        later.resize(30000, 0x5A);
        append(picture, later);
    }
    Bytes rest = picture;
    append(rest, au2);
    append(rest, au3);
    for (size_t piece : {size_t(7), size_t(1400), size_t(65536)}) {
        SCOPED_TRACE(piece);
        Cutter c;
        c.feed(au1);
        for (size_t at = 0; at < rest.size(); at += piece)
            ASSERT_EQ(c.feed(Bytes(rest.begin() + long(at), rest.begin() + long(std::min(at + piece, rest.size())))), 0);
        c.cut.flush();
        EXPECT_EQ(frameBytes(c), (std::vector<Bytes>{au1, au2, au3}));
    }
}

// A picture of just the cap's length (or a few bytes less) is a frame, also
// when the payload it ends in carries the first bytes of the next frame's
// start code: those bytes are not the picture's. One byte more is past the
// cap, however it arrives.
TEST(CutFrames, APictureAsLongAsTheCapIsAFrameWhereverThePayloadsEnd)
{
    const Bytes au1 = keyUnit();
    const Bytes au2 = slice(false, false, 0, 150), au3 = slice(false, false, 0, 120);
    for (size_t length : {size_t(CCutFrames::kMaxFrame) - 3, size_t(CCutFrames::kMaxFrame),
                          size_t(CCutFrames::kMaxFrame) + 1}) {
        const Bytes picture = slice(false, false, 0, length);
        Bytes rest = picture;
        append(rest, au2);
        append(rest, au3);
        std::vector<Bytes> want = {au1, picture, au2, au3};
        if (length > size_t(CCutFrames::kMaxFrame))
            want.erase(want.begin() + 1);
        // Whole, and cut before the picture's last byte and at every byte of
        // the next start code (00 00 00 01 41) and the one behind it.
        std::vector<size_t> ends = {rest.size()};
        for (size_t end = picture.size() - 1; end <= picture.size() + 6; ++end)
            ends.push_back(end);
        for (size_t end : ends) {
            Cutter c;
            c.feed(au1);
            EXPECT_EQ(c.feed(Bytes(rest.begin(), rest.begin() + long(end))), 0);
            if (end < rest.size()) {
                EXPECT_EQ(c.feed(Bytes(rest.begin() + long(end), rest.end())), 0);
            }
            c.cut.flush();
            EXPECT_TRUE(frameBytes(c) == want) << "a picture of " << length << " bytes, the first payload " << end
                                               << " bytes long: " << c.sink.frames.size() << " frames";
        }
    }
}

TEST(CutFrames, ARunWithoutAPictureIsDroppedAtTheCapAndTheFramesBehindItComeOut)
{
    // MPEG-2 sequence headers and user data, well past the cap, with no
    // picture the frame could end behind: the cutter waits for one.
    const Bytes sequence = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x23, 0xFF, 0xFF, 0xE0, 0x18};
    Bytes chunk = sequence;
    append(chunk, {0, 0, 1, 0xB2});
    while (chunk.size() < 60000)
        chunk.push_back(uint8_t(0x11 + chunk.size() % 0xE0));
    auto picture = [](uint8_t type, size_t size) {
        Bytes b = {0, 0, 1, 0x00, 0x00, uint8_t(type << 3), 0xFF, 0xF8, 0, 0, 1, 0x01};
        while (b.size() < size)
            b.push_back(uint8_t(0x21 + b.size() % 0xD0));
        return b;
    };
    Bytes first = sequence;
    append(first, picture(1, 900));
    const Bytes second = picture(2, 500), third = picture(2, 400);

    Cutter c;
    for (int64_t fed = 0; fed <= CCutFrames::kMaxFrame + 200000; fed += int64_t(chunk.size()))
        EXPECT_EQ(c.feed(chunk), 0);
    EXPECT_EQ(c.cut.type(), 9);
    EXPECT_TRUE(c.sink.frames.empty());
    c.feed(first);
    c.feed(second);
    c.feed(third);
    c.cut.flush();

    // What the cap dropped stays lost; the pictures behind it are frames,
    // the first with the rest of the run in front.
    const auto& frames = c.sink.frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_LE(frames[0].info.framedatalen, CCutFrames::kMaxFrame + int(first.size()));
    ASSERT_GE(frames[0].bytes.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), frames[0].bytes.end() - long(first.size())));
    EXPECT_EQ(frames[0].info.framesubtype, 0);
    EXPECT_EQ(frames[1].bytes, second);
    EXPECT_EQ(frames[1].info.framesubtype, 1);
    EXPECT_EQ(frames[2].bytes, third);
}

// SVAC pictures whose slices arrive in payloads cut anywhere: the cutter's
// frames are the raw SVAC reader's pictures. A picture that runs past the
// cap goes with its further slices, and the pictures behind it come out as
// they would without it, whatever the payload size.
TEST(CutFrames, SvacPicturesAreTheRawReadersAndOneOverTheCapGoesWhole)
{
    using namespace SvacTest;
    SvacWriter es;
    es.sequence(352, 288, true, 1, 25);
    es.slice(2, kFrame, 0, 500);
    es.slice(2, kFrame, 50, 500);
    const size_t split = es.out.size();
    for (int k = 0; k < 3; ++k) {
        es.slice(0, kFrame, 0, 200);
        es.slice(0, kFrame, 20, 200);
    }
    es.other(6);
    es.slice(0, kFrame, 0, 100);
    const Bytes small = es.out;
    // The same stream with a picture of many slices behind the first one.
    SvacWriter long_;
    long_.sequence(352, 288, true, 1, 25);
    long_.out.clear();
    long_.slice(0, kFrame, 0, 1000);
    for (uint32_t mb = 1; long_.out.size() <= size_t(CCutFrames::kMaxFrame) + 200000; ++mb)
        long_.slice(0, kFrame, mb, 30000);
    Bytes big(small.begin(), small.begin() + long(split));
    append(big, long_.out);
    big.insert(big.end(), small.begin() + long(split), small.end());
    auto rawPictures = [](const Bytes& es) {
        ReaderTest::Driver raw(CStreamAnalyzer::createStreamAnalyzer(26));
        raw.feedAll(es, es.size());
        raw.flush();
        std::vector<Bytes> out;
        for (const ReaderTest::Frame& f : raw.sink.frames)
            out.push_back(f.bytes);
        return out;
    };
    const std::vector<Bytes> want = rawPictures(small);
    ASSERT_EQ(want.size(), 5u);
    for (const Bytes* stream : std::vector<const Bytes*>{&small, &big}) {
        for (size_t piece : {size_t(7), size_t(1400), size_t(65536)}) {
            SCOPED_TRACE(std::to_string(stream->size()) + " bytes in pieces of " + std::to_string(piece));
            Cutter c;
            c.cut.setType(11);
            for (size_t at = 0; at < stream->size(); at += piece)
                ASSERT_EQ(c.feed(Bytes(stream->begin() + long(at), stream->begin() + long(std::min(at + piece, stream->size())))), 0);
            c.cut.flush();
            EXPECT_EQ(frameBytes(c), want);
            expectStartsWhereTheBytesLie(c);
        }
    }
}

namespace {

// A payload and the PTS its PES header carried (-1: none).
struct Timed {
    Bytes bytes;
    int64_t pts = -1;
};

// The NAL units of an Annex B stream, each from its start code's first byte
// (the zero of a four-byte one included), with the access unit it lies in.
struct NalUnit {
    Bytes bytes;
    size_t accessUnit = 0;
    bool slice = false;
};

std::vector<NalUnit> nalUnits(const Bytes& es, bool hevc)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < es.size(); ++i) {
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            starts.push_back(i > 0 && es[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    const std::vector<Unit> units = splitAnnexB(es, hevc);
    std::vector<NalUnit> out;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : es.size();
        NalUnit n;
        n.bytes.assign(es.begin() + long(starts[k]), es.begin() + long(end));
        const size_t code = es[starts[k]] == 0 && es[starts[k] + 2] == 0 ? starts[k] + 1 : starts[k];
        const uint8_t header = es[code + 3];
        n.slice = hevc ? ((header >> 1) & 0x3F) < 32 : ((header & 0x1F) >= 1 && (header & 0x1F) <= 5);
        while (n.accessUnit + 1 < units.size() && units[n.accessUnit + 1].offset <= code)
            ++n.accessUnit;
        out.push_back(std::move(n));
    }
    return out;
}

} // namespace

// Writers that put the delimiter, the parameter sets and each SEI in a PES
// without a PTS and stamp the PES of the slice: every picture takes its
// slice's PTS, with and without delimiters, when the codec is named and
// when the first picture's units come before it is known.
TEST(CutFrames, EachPictureTakesThePtsOfItsSlicesPacket)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    struct Variant {
        const char* name;
        bool hevc;
        const char* encode;
        const char* format;
    } variants[] = {
        {"h264 with delimiters", false, "-c:v libx264 -bsf:v h264_metadata=aud=insert", "h264"},
        {"h264", false, "-c:v libx264", "h264"},
        {"h265 with delimiters", true, "-c:v libx265 -x265-params log-level=none -bsf:v hevc_metadata=aud=insert",
         "hevc"},
        {"h265", true, "-c:v libx265 -x265-params log-level=none", "hevc"},
    };
    TempDir dir;
    for (const Variant& v : variants) {
        const std::string es = dir.file("es");
        int rc = 0;
        runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 14 "
                               "-pix_fmt yuv420p -g 6 -bf 2 ") +
                       v.encode + " -threads 1 -f " + v.format + " '" + es + "' 2>&1",
                   &rc);
        ASSERT_EQ(rc, 0) << v.name;
        const std::vector<NalUnit> units = nalUnits(readFile(es), v.hevc);
        ASSERT_FALSE(units.empty());
        const size_t count = units.back().accessUnit + 1;
        ASSERT_EQ(count, 14u) << v.name;
        auto ptsOf = [](size_t au) { return int64_t(900000 + 3600 * au + (au % 3) * 1000); };
        for (int32_t type : {0, v.hevc ? 12 : 4}) {
            SCOPED_TRACE(std::string(v.name) + (type ? ", named" : ", detected"));
            Cutter c;
            c.cut.setType(type);
            size_t stamped = SIZE_MAX;
            for (const NalUnit& n : units) {
                const bool first = n.slice && n.accessUnit != stamped;
                if (first)
                    stamped = n.accessUnit;
                EXPECT_EQ(c.feed(n.bytes, 0, first ? ptsOf(n.accessUnit) : -1), 0);
            }
            c.cut.flush();
            ASSERT_EQ(c.sink.frames.size(), count);
            for (size_t k = 0; k < count; ++k) {
                const Seen& f = c.sink.frames[k];
                EXPECT_TRUE(f.timed && f.own && int64_t(f.pts) == ptsOf(k)) << "picture " << k << ": " << f.pts;
            }
            expectStartsWhereTheBytesLie(c);
        }
    }
}

// What time each hand-made H.264 frame takes from the packets it spans:
// the first later packet with a PTS that it fills to the end; a packet in
// which the next access unit begins is that unit's; a PTS goes to one
// frame at most; a frame without one takes the last time before it.
TEST(CutFrames, AFrameTakesThePtsOfALaterPacketItFills)
{
    const Bytes key = keyUnit();
    const Bytes keyHead(key.begin(), key.begin() + 100), keyTail(key.begin() + 100, key.end());
    const Bytes keyMiddle(key.begin() + 100, key.begin() + 150), keyEnd(key.begin() + 150, key.end());
    const Bytes p1 = slice(false, false, 0, 150), p2 = slice(false, false, 0, 120);
    const Bytes p1Head(p1.begin(), p1.begin() + 60), p1Tail(p1.begin() + 60, p1.end());
    Bytes p1TailAndP2 = p1Tail;
    append(p1TailAndP2, p2);
    Bytes keyTailAndP1 = keyTail;
    append(keyTailAndP1, p1);
    Bytes p1AndP2 = p1;
    append(p1AndP2, p2);
    // The zero of the next unit's four-byte start code closes the packet.
    Bytes keyTailAndZero = keyTail;
    keyTailAndZero.push_back(0);
    const Bytes p1AfterZero(p1.begin() + 1, p1.end());
    // A writer that stamps key frames alone, on the packet that holds the
    // zero of the start code.
    Bytes p1TailAndZero = p1Tail;
    p1TailAndZero.push_back(0);
    const Bytes keyAfterZero(key.begin() + 1, key.end());
    // A writer that stamps the slice's packet, which ends in the zero of the
    // next delimiter's start code.
    Bytes params = sps(true);
    append(params, pps());
    Bytes idrAndZero = slice(true, true, 0, 200);
    idrAndZero.push_back(0);
    const Bytes delimiter = nal({0x09}, {0xF0});
    const Bytes delimiterAfterZero(delimiter.begin() + 1, delimiter.end());
    Bytes delimiterAndP2 = delimiter;
    append(delimiterAndP2, p2);
    // A field pair, then a field that opens the next frame, with its own
    // delimiter.
    Bytes top = sps(false);
    append(top, pps());
    append(top, slice(true, true, 1, 200, true));
    const Bytes bottom = slice(true, true, 2, 180, true);
    Bytes nextTop = nal({0x09}, {0xF0});
    append(nextTop, slice(false, true, 1, 160, true));
    const Bytes topHead(top.begin(), top.begin() + 50), topTail(top.begin() + 50, top.end());
    const Bytes bottomHead(bottom.begin(), bottom.begin() + 40), bottomTail(bottom.begin() + 40, bottom.end());

    struct Want {
        int64_t pts; // -1: no time at all
        bool own;
    };
    struct Case {
        const char* name;
        std::vector<Timed> payloads;
        std::vector<Want> frames;
    } cases[] = {
        {"a later packet it fills", {{keyHead}, {keyTail, 1000}, {p1Head}, {p1Tail, 2000}, {p2, 3000}},
         {{1000, true}, {2000, true}, {3000, true}}},
        {"the next frame begins in it", {{keyHead}, {keyTailAndP1, 1000}, {p2, 2000}},
         {{-1, false}, {1000, true}, {2000, true}}},
        {"a later packet ending in the next unit's zero", {{keyHead}, {keyTailAndZero, 1000}, {p1AfterZero, 2000}, {p2, 3000}},
         {{1000, true}, {2000, true}, {3000, true}}},
        {"the same, the next unit's packet without a time", {{keyHead}, {keyTailAndZero, 1000}, {p1AfterZero}, {p2, 3000}},
         {{-1, false}, {1000, true}, {3000, true}}},
        {"the slice's packet ending in the next delimiter's zero",
         {{params}, {idrAndZero, 1000}, {delimiterAfterZero}, {p1, 2000}, {delimiterAndP2, 3000}},
         {{1000, true}, {2000, true}, {3000, true}}},
        {"key frames stamped where their zero lies", {{key, 1000}, {p1Head}, {p1TailAndZero, 3000}, {keyAfterZero}, {p2}},
         {{1000, true}, {1000, false}, {3000, true}, {3000, false}}},
        {"only the first later packet", {{keyHead}, {keyMiddle, 1000}, {keyEnd, 1500}, {p1, 2000}},
         {{1000, true}, {2000, true}}},
        {"no later packet", {{key, 1000}, {p1Head, 1500}, {p1TailAndP2}}, {{1000, true}, {1500, true}, {1500, false}}},
        {"several frames in one packet", {{keyHead}, {keyTail, 1000}, {p1AndP2, 2000}},
         {{1000, true}, {2000, true}, {2000, false}}},
        {"frames behind one with a time", {{key, 1000}, {p1}, {p2}}, {{1000, true}, {1000, false}, {1000, false}}},
        {"the last frame at the end of input", {{key, 1000}, {p1Head}, {p1Tail, 2000}},
         {{1000, true}, {2000, true}}},
        // The first field takes the packet in front of the second; the
        // second field's later packet is the latest time, for the frame
        // behind the pair.
        {"fields", {{topHead}, {topTail, 1000}, {bottomHead}, {bottomTail, 2000}, {nextTop}},
         {{1000, true}, {2000, false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cutter c;
        c.cut.setType(4);
        for (const Timed& t : k.payloads)
            EXPECT_EQ(c.feed(t.bytes, 0, t.pts), 0);
        c.cut.flush();
        ASSERT_EQ(c.sink.frames.size(), k.frames.size());
        for (size_t i = 0; i < k.frames.size(); ++i) {
            const Seen& f = c.sink.frames[i];
            const Want& w = k.frames[i];
            EXPECT_EQ(f.timed, w.pts >= 0) << "frame " << i;
            if (w.pts >= 0) {
                EXPECT_EQ(int64_t(f.pts), w.pts) << "frame " << i;
            }
            EXPECT_EQ(f.own, w.own) << "frame " << i;
        }
    }

    // SVAC: a picture whose first slice's packet has no PTS takes its
    // second slice's.
    using namespace SvacTest;
    SvacWriter es;
    es.sequence(352, 288, true, 1, 25);
    es.slice(2, kFrame, 0, 300);
    const size_t second = es.slice(2, kFrame, 50, 300);
    const size_t next = es.slice(0, kFrame, 0, 200);
    const size_t last = es.slice(0, kFrame, 0, 200);
    auto piece = [&](size_t from, size_t to) { return Bytes(es.out.begin() + long(from), es.out.begin() + long(to)); };
    Cutter c;
    c.cut.setType(11);
    c.feed(piece(0, second));
    c.feed(piece(second, next), 0, 1000);
    c.feed(piece(next, last), 0, 2000);
    c.feed(piece(last, es.out.size()), 0, 3000);
    c.cut.flush();
    ASSERT_EQ(c.sink.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(c.sink.frames[i].own) << "frame " << i;
        EXPECT_EQ(c.sink.frames[i].pts, 1000u * (i + 1)) << "frame " << i;
    }
}

// The first frame cut from the bytes collected while the codec was unknown
// takes the PTS of a packet of the units in front of it that detection let
// go (an encoder's long SEI first, in the packet with the PTS), as it would
// had the codec been known; not of a packet in which the picture before
// them begins. A picture before the units still keeps its own.
TEST(CutFrames, TheFirstFrameTakesThePtsOfTheUnitsDetectionLetGo)
{
    const Bytes s = sps(true), p = pps();
    const Bytes idr = slice(true, true, 0, 400), next = slice(false, false, 0, 300);
    const Bytes sei = nal({0x06}, Bytes(300, 0x55)), shortSei = nal({0x06}, Bytes(40, 0x55));
    const Bytes picture = slice(false, false, 0, 300);
    Bytes pictureAndSei = picture;
    append(pictureAndSei, shortSei);
    Bytes pictureRestAndSei(250, 0x5A);
    append(pictureRestAndSei, shortSei);
    struct Case {
        const char* name;
        std::vector<Timed> lead;
        int64_t want; // -1: no time
    } cases[] = {
        {"an SEI first", {{sei, 1000}}, 1000},
        {"a delimiter first", {{nal({0x09}, {0xF0}), 1000}}, 1000},
        {"an SEI behind a picture", {{picture, 500}, {sei, 1000}}, 1000},
        {"the SEI in the picture's packet", {{pictureAndSei, 500}}, -1},
        {"the SEI behind the rest of a picture", {{picture, 500}, {pictureRestAndSei, 1000}}, 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cutter c;
        for (const Timed& t : k.lead)
            c.feed(t.bytes, 0, t.pts);
        c.feed(s);
        c.feed(p);
        c.feed(idr);
        EXPECT_EQ(c.cut.type(), 4);
        c.feed(next, 0, 5000);
        c.cut.flush();
        ASSERT_GE(c.sink.frames.size(), 2u);
        const Seen& first = c.sink.frames[c.sink.frames.size() - 2];
        EXPECT_EQ(first.info.framesubtype, 0);
        EXPECT_EQ(first.timed, k.want >= 0);
        if (k.want >= 0) {
            EXPECT_EQ(int64_t(first.pts), k.want);
            EXPECT_TRUE(first.own);
        }
        EXPECT_EQ(c.sink.frames.back().pts, 5000u);
        EXPECT_TRUE(c.sink.frames.back().own);
        expectStartsWhereTheBytesLie(c);
    }
}

// Where each frame begins in the input, as the sink is told: frames cut
// from the bytes collected before the codec was known, behind a frame
// dropped at the cap, split start codes, marked frames; outside the sink
// there is none, and after a restart positions count from 0 again.
TEST(CutFrames, TheSinkIsToldWhereEachFrameBegins)
{
    const Bytes s = sps(true), p = pps();
    const Bytes idr = slice(true, true, 0, 400);
    const Bytes au2 = slice(false, false, 0, 300), au3 = slice(false, false, 0, 200);
    Bytes idrAndNext = idr;
    append(idrAndNext, au2);
    Bytes au1 = s;
    append(au1, p);
    append(au1, idr);
    // The zero of the next four-byte start code ends the first payload.
    Bytes splitAt = au1;
    splitAt.push_back(0);
    const Bytes rest(au2.begin() + 1, au2.end());
    struct Case {
        const char* name;
        int32_t type;
        std::vector<Bytes> payloads;
        std::vector<int64_t> starts;
    } cases[] = {
        {"collected before the codec was known", 0, {Bytes{0x11, 0x22}, s, p, idrAndNext, au3},
         {2, int64_t(2 + au1.size()), int64_t(2 + au1.size() + au2.size())}},
        {"a start code's zero in the payload before", 4, {splitAt, rest}, {0, int64_t(au1.size())}},
        {"marked", 129, {Bytes(10, 1), Bytes(5, 2), Bytes(9, 4), Bytes(7, 3)}, {0, 24}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cutter c;
        c.cut.setType(k.type);
        for (size_t i = 0; i < k.payloads.size(); ++i) {
            // Marked: a frame of two payloads, one without markers, a frame
            // of one.
            const uint8_t marker = k.type == 129 ? uint8_t(i == 0 ? 0x81 : i == 1 ? 0x82 : i == 2 ? 0 : 0x80) : 0;
            c.feed(k.payloads[i], marker);
        }
        c.cut.flush();
        std::vector<int64_t> starts;
        for (const Seen& f : c.sink.frames)
            starts.push_back(f.start);
        EXPECT_EQ(starts, k.starts);
        expectStartsWhereTheBytesLie(c);
        EXPECT_EQ(c.cut.frameStart(), -1);
    }

    // Behind a frame that never ends: the next one begins where its bytes
    // lie, in any size of payload.
    for (size_t piece : {size_t(1400), size_t(65536)}) {
        Cutter c;
        c.feed(au1);
        const Bytes chunk(piece, 0x5A);
        for (int64_t fed = 0; fed <= CCutFrames::kMaxFrame + 200000; fed += int64_t(piece))
            c.feed(chunk);
        c.feed(au2);
        c.feed(au3);
        c.cut.flush();
        ASSERT_EQ(c.sink.frames.size(), 2u);
        EXPECT_EQ(c.sink.frames[0].start, int64_t(c.joined.size() - au2.size() - au3.size()));
        expectStartsWhereTheBytesLie(c);
    }

    Cutter c;
    c.feed(au1);
    c.feed(au2);
    c.cut.restart();
    c.joined.clear();
    c.sink.frames.clear();
    EXPECT_EQ(c.cut.bytesFed(), 0);
    c.feed(au1);
    c.feed(au3);
    c.cut.flush();
    ASSERT_EQ(c.sink.frames.size(), 2u);
    EXPECT_EQ(c.sink.frames[0].start, 0);
    EXPECT_EQ(c.sink.frames[1].start, int64_t(au1.size()));
}

} // namespace vl_test_CutFramesTest

namespace vl_test_CutFramesTest {

// The same, where the codec is found by detection: the bytes it kept are
// cut again, with the zero that ends a stamped packet.
TEST(CutFrames, AZeroEndingAStampedPacketWhetherTheCodecIsNamedOrDetected)
{
    Bytes first = sps(true);
    append(first, pps());
    append(first, slice(false, false, 0, 150));
    const Bytes firstHead(first.begin(), first.begin() + 60);
    Bytes firstTailAndZero(first.begin() + 60, first.end());
    firstTailAndZero.push_back(0);
    const Bytes second = slice(false, false, 0, 150);
    const Bytes secondAfterZero(second.begin() + 1, second.end());
    for (int32_t type : {4, 0}) {
        SCOPED_TRACE(type);
        Cutter c;
        c.cut.setType(type);
        c.feed(firstHead);
        c.feed(firstTailAndZero, 0, 1000);
        c.feed(secondAfterZero, 0, 2000);
        c.feed(slice(true, true, 0, 200), 0, 3000);
        c.feed(slice(false, false, 0, 120), 0, 4000);
        c.cut.flush();
        ASSERT_EQ(c.sink.frames.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const Seen& f = c.sink.frames[i];
            EXPECT_TRUE(f.timed && f.own) << "frame " << i;
            EXPECT_EQ(f.pts, 1000u * (i + 1)) << "frame " << i;
        }
        expectStartsWhereTheBytesLie(c);
    }
}

} // namespace vl_test_CutFramesTest
