// The MP4 writer on hand-made frames: file layouts of the six types, which
// frames reach the file, the sample tables, the decoder configurations, the
// 4 GiB limit of the 32-bit files, the movie box reserve and the seek data.
#include "streampackage/mp4packet/Mp4Packet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "streampackage/mp4packet/box/SampleTableBoxes.h"
#include "streampackage/mp4packet/tests/Mp4Walk.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/tool/SGBuffer.h"

namespace vl_test_Mp4PacketTest {

using namespace Zolva::StreamPackage;
using namespace Mp4Walk;
using WriterTest::audioFrame;
using WriterTest::h264Frame;
using WriterTest::videoFrame;

namespace {

constexpr int32_t kH264 = 4;
constexpr int32_t kMpeg4 = 1;
constexpr int32_t kAac = 26;
constexpr int32_t kMpegAudio = 31;

struct Mp4Run {
    explicit Mp4Run(int32_t type, uint32_t reserve = 0) : writer(type)
    {
        out.attach(writer);
        EXPECT_EQ(writer.Init(), kSGOk);
        SGPackageParam param{};
        param.reserve_size = reserve;
        EXPECT_EQ(writer.PackageBegin(reserve ? &param : nullptr, nullptr), kSGOk);
    }
    int video(Bytes data, int32_t subType, int32_t encodeType = kH264, int32_t rate = 25)
    {
        frames.push_back(std::move(data));
        SGFrameInfo d = videoFrame(frames.back(), encodeType, subType, 0, rate);
        return writer.InputData(&d);
    }
    int audio(Bytes data, int32_t encodeType = kAac, int32_t rate = 48000, uint8_t channel = 0)
    {
        frames.push_back(std::move(data));
        SGFrameInfo d = audioFrame(frames.back(), encodeType, rate, 0);
        d.channels = 2;
        d.ma_cur_channel = channel;
        return writer.InputData(&d);
    }
    int data(Bytes bytes)
    {
        frames.push_back(std::move(bytes));
        SGFrameInfo d{};
        d.frame_pointer = frames.back().data();
        d.frame_size = int32_t(frames.back().size());
        d.frame_type = 3;
        return writer.InputData(&d);
    }
    Bytes finish()
    {
        EXPECT_EQ(writer.PackageEnd(nullptr, nullptr), kSGOk);
        return out.file;
    }

    CMp4Packet writer;
    WriterTest::Output out;
    std::vector<Bytes> frames;  // the writer borrows them until it returns
};

std::string fourcc(const Bytes& f, size_t at)
{
    return std::string(reinterpret_cast<const char*>(&f[at]), 4);
}

// An ADTS frame: header without CRC (or with, when `crc`) announcing
// `frameLength`, then `payload` bytes.
Bytes adts(size_t payload, uint32_t frameLength, bool crc = false)
{
    Bytes f = {0xFF, uint8_t(crc ? 0xF0 : 0xF1), 0x4C, uint8_t(0x80 | (frameLength >> 11 & 3)),
               uint8_t(frameLength >> 3), uint8_t((frameLength & 7) << 5 | 0x1F), 0xFC};
    for (size_t i = 0; i < payload; ++i) {
        f.push_back(uint8_t(0x21 + i));
    }
    return f;
}

// SPS behind a 4-byte start code, PPS and IDR slice behind 3-byte ones.
Bytes mixedStartCodes()
{
    return {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x95, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80,
            0, 0, 1,    0x65, 0x88, 0x84, 0x21, 0x40};
}

}  // namespace

TEST(Mp4Packet, EmptyFileLayoutPerType)
{
    struct Case {
        int32_t type;
        uint32_t ftyp;
        const char* brand;
        bool mdat;
        size_t mdatHeader;
    } const cases[] = {
        {CMp4Packet::kTypeMp4, 32, "isom", true, 8},     {CMp4Packet::kType3gp, 32, "isom", true, 8},
        {CMp4Packet::kTypeMov, 20, "qt  ", true, 8},     {CMp4Packet::kTypeMp464, 32, "isom", true, 16},
        {CMp4Packet::kTypeMov64, 20, "qt  ", true, 16},  {CMp4Packet::kTypeMp4NoSeek, 32, "isom", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Mp4Run run(c.type);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        ASSERT_EQ(top.size(), c.mdat ? 4u : 3u);
        EXPECT_EQ(top[0].type, "ftyp");
        EXPECT_EQ(top[0].size, c.ftyp);
        EXPECT_EQ(fourcc(f, 8), c.brand);
        EXPECT_EQ(be32(&f[12]), 0x200u);
        EXPECT_EQ(top[1].type, "free");
        EXPECT_EQ(top[1].size, 8u);
        size_t next = 2;
        if (c.mdat) {
            EXPECT_EQ(top[2].type, "mdat");
            EXPECT_EQ(top[2].header, c.mdatHeader);
            EXPECT_EQ(top[2].size, c.mdatHeader);
            next = 3;
        }
        const Box& moov = top[next];
        EXPECT_EQ(moov.type, "moov");
        ASSERT_EQ(moov.children.size(), 1u);
        const Box& mvhd = moov.children[0];
        EXPECT_EQ(mvhd.size, 108u);
        const Bytes m = mvhd.content(f);
        EXPECT_EQ(be32(&m[12]), 1000u);  // timescale
        EXPECT_EQ(be32(&m[16]), 0u);     // duration
        EXPECT_EQ(be32(&m[96]), 1u);     // next_track_ID
    }
}

TEST(Mp4Packet, FramesThatReachTheFile)
{
    Mp4Run run(CMp4Packet::kTypeMp4);
    EXPECT_EQ(run.audio(adts(20, 27)), kSGOk);          // before video: dropped
    EXPECT_EQ(run.data({1, 2, 3}), kSGOk);               // before video: dropped
    EXPECT_EQ(run.video(h264Frame(40, false), 1), kSGOk);  // P before the key frame: dropped
    const Bytes key = mixedStartCodes();
    EXPECT_EQ(run.video(key, 0), kSGOk);
    EXPECT_EQ(run.audio(adts(20, 27)), kSGOk);
    EXPECT_EQ(run.audio(adts(30, 37), kAac, 48000, 1), kSGOk);  // another audio stream
    EXPECT_EQ(run.audio(Bytes(40, 0x11), kMpegAudio), kSGOk);   // another codec
    EXPECT_EQ(run.video(h264Frame(30, false), 1), kSGOk);
    EXPECT_EQ(run.video(Bytes(50, 0x22), 1, kMpeg4), kSGOk);  // another codec
    EXPECT_EQ(run.data({9, 8, 7, 6}), kSGOk);
    EXPECT_EQ(run.video(h264Frame(20), 0), kSGOk);
    EXPECT_EQ(run.audio(Bytes(40, 0x11), 14), kSGRefused);  // A-law has no place in MP4
    EXPECT_EQ(run.video(Bytes(10, 1), 0, 9), kSGRefused);
    const Bytes f = run.finish();
    const std::vector<Box> top = walk(f);

    // SPS (4-byte start code), PPS and slice (3-byte ones) become three
    // length-prefixed units: two bytes longer than the frame.
    const std::vector<uint32_t> sizes = words(f, trackBox(f, top, "vide", "mdia/minf/stbl/stsz"));
    ASSERT_EQ(sizes, (std::vector<uint32_t>{0, 3, uint32_t(key.size() + 2), 31, 38}));
    const std::vector<uint64_t> video = chunkOffsets(f, top, "vide");
    const std::vector<uint64_t> audio = chunkOffsets(f, top, "soun");
    ASSERT_EQ(video.size(), 3u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(video[0], 48u);
    EXPECT_EQ(audio[0], 48 + key.size() + 2);
    const Bytes sample(f.begin() + long(video[0]), f.begin() + long(video[0] + sizes[2]));
    EXPECT_EQ(Bytes(sample.begin(), sample.begin() + 9), (Bytes{0, 0, 0, 5, 0x67, 0x42, 0x00, 0x1E, 0x95}));
    // The ADTS header is not stored.
    EXPECT_EQ(words(f, trackBox(f, top, "soun", "mdia/minf/stbl/stsz")), (std::vector<uint32_t>{0, 1, 20}));
    EXPECT_EQ(f[audio[0]], 0x21);
    // The data frame lies between the second and third video sample, in no track.
    EXPECT_EQ(video[2] - video[1], 31u + 4);
    EXPECT_EQ(Bytes(f.begin() + long(video[1] + 31), f.begin() + long(video[2])), (Bytes{9, 8, 7, 6}));
    EXPECT_EQ(findAll(top, "moov/trak").size(), 2u);

    // Key frames only in stss; the video track has one, the audio track none.
    EXPECT_EQ(words(f, trackBox(f, top, "vide", "mdia/minf/stbl/stss")), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(trackBox(f, top, "soun", "mdia/minf/stbl/stss"), nullptr);
    EXPECT_NE(trackBox(f, top, "soun", "mdia/minf/smhd"), nullptr);
    EXPECT_NE(trackBox(f, top, "vide", "mdia/minf/vmhd"), nullptr);
    const Box* mvhd = findAll(top, "moov/mvhd")[0];
    EXPECT_EQ(be32(&f[mvhd->contentOffset() + 96]), 3u);
    const Box* mdat = findAll(top, "mdat")[0];
    EXPECT_EQ(mdat->offset, 40u);
    EXPECT_EQ(mdat->size, 8 + (key.size() + 2) + 20 + 31 + 4 + 38);
    // Track headers: ids, flags, volume, picture size in 16.16.
    const Bytes vt = trackBox(f, top, "vide", "tkhd")->content(f);
    const Bytes at = trackBox(f, top, "soun", "tkhd")->content(f);
    EXPECT_EQ(be32(&vt[0]), 0xFu);
    EXPECT_EQ(be32(&vt[12]), 1u);
    EXPECT_EQ(be32(&at[12]), 2u);
    EXPECT_EQ(be16(&vt[36]), 0u);
    EXPECT_EQ(be16(&at[36]), 0x100u);
    EXPECT_EQ(be32(&vt[76]), 352u << 16);
    EXPECT_EQ(be32(&vt[80]), 288u << 16);
}

TEST(Mp4Packet, EveryUnitOfAFrameWithManySlicesIsStored)
{
    // 400 slices behind 3-byte start codes grow by 400 bytes, beyond the
    // usual slack.
    Bytes frame = h264Frame(20);
    for (int i = 0; i < 400; ++i) {
        frame.insert(frame.end(), {0, 0, 1, 0x65, uint8_t(i), 0x77});
    }
    for (int32_t type : {CMp4Packet::kTypeMp4, CMp4Packet::kTypeMp4NoSeek}) {
        Mp4Run run(type);
        ASSERT_EQ(run.video(frame, 0), kSGOk);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        EXPECT_EQ(words(f, trackBox(f, top, "vide", "mdia/minf/stbl/stsz")),
                  (std::vector<uint32_t>{0, 1, uint32_t(frame.size() + 401)}));
        const size_t end = chunkOffsets(f, top, "vide")[0] + frame.size() + 401;
        EXPECT_EQ(Bytes(f.begin() + long(end) - 7, f.begin() + long(end)), (Bytes{0, 0, 0, 3, 0x65, 143, 0x77}));
    }
}

TEST(Mp4Packet, ChunkOffsetsAndMediaDataPerType)
{
    struct Case {
        int32_t type;
        const char* offsetBox;
        uint64_t first;
        uint64_t headerPerSample;
    } const cases[] = {
        {CMp4Packet::kTypeMp4, "stco", 48, 0},   {CMp4Packet::kType3gp, "stco", 48, 0},
        {CMp4Packet::kTypeMov, "stco", 36, 0},   {CMp4Packet::kTypeMp464, "co64", 56, 0},
        {CMp4Packet::kTypeMov64, "co64", 44, 0}, {CMp4Packet::kTypeMp4NoSeek, "stco", 48, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Mp4Run run(c.type);
        const size_t s1 = h264Frame(100).size() + 1;  // one 3-byte start code
        const size_t s2 = h264Frame(60, false).size() + 1;
        const size_t s3 = h264Frame(80, false).size() + 1;
        run.video(h264Frame(100), 0);
        run.video(h264Frame(60, false), 1);
        run.video(h264Frame(80, false), 1);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        ASSERT_NE(trackBox(f, top, "vide", std::string("mdia/minf/stbl/") + c.offsetBox), nullptr);
        const uint64_t h = c.headerPerSample;
        EXPECT_EQ(chunkOffsets(f, top, "vide"),
                  (std::vector<uint64_t>{c.first, c.first + s1 + h, c.first + s1 + s2 + 2 * h}));
        const std::vector<const Box*> mdats = findAll(top, "mdat");
        if (h) {
            // One media data box per sample, each offset just past its header.
            ASSERT_EQ(mdats.size(), 3u);
            EXPECT_EQ(mdats[0]->size, s1 + 8);
            EXPECT_EQ(mdats[2]->size, s3 + 8);
            EXPECT_EQ(mdats[1]->offset + 8, c.first + s1 + h);
        } else {
            ASSERT_EQ(mdats.size(), 1u);
            EXPECT_EQ(mdats[0]->size, mdats[0]->header + s1 + s2 + s3);
            EXPECT_EQ(mdats[0]->offset + mdats[0]->header, c.first);
        }
        EXPECT_EQ(findAll(top, "moov").size(), 1u);
    }
}

TEST(Mp4Packet, SampleDurations)
{
    struct Case {
        const char* name;
        std::vector<int32_t> rates;  // the first one sets the track up
        std::vector<uint32_t> stts;  // entry count, then count and delta per run
        uint32_t tkhdDuration;
    } const cases[] = {
        {"25 fps", {25, 25, 25, 25}, {1, 4, 40}, 160},
        {"30 fps", {30, 30, 30, 30, 30, 30, 30}, {5, 2, 33, 1, 34, 2, 33, 1, 34, 1, 33}, 233},
        {"no rate at set-up: 25", {0, 0, 0}, {1, 3, 40}, 120},
        {"a sample without a rate keeps the delta", {30, 0, 30}, {1, 3, 33}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4Run run(CMp4Packet::kTypeMp4);
        for (size_t i = 0; i < c.rates.size(); ++i) {
            run.video(h264Frame(20, i == 0), i == 0 ? 0 : 1, kH264, c.rates[i]);
        }
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        EXPECT_EQ(words(f, trackBox(f, top, "vide", "mdia/minf/stbl/stts")), c.stts);
        EXPECT_EQ(be32(&f[trackBox(f, top, "vide", "tkhd")->contentOffset() + 20]), c.tkhdDuration);
        EXPECT_EQ(be32(&f[findAll(top, "moov/mvhd")[0]->contentOffset() + 16]), c.tkhdDuration);
    }
}

TEST(Mp4Packet, AvcConfigurationFromTheFirstKeyFrame)
{
    // High profile (100), constraint byte 0x0C, level 4.0.
    const Bytes sps = {0x67, 0x64, 0x0C, 0x28, 0xAC, 0xD9, 0x40, 0x50};
    const Bytes pps = {0x68, 0xEB, 0xE3, 0xCB};
    Bytes frame = {0, 0, 0, 1};
    frame.insert(frame.end(), sps.begin(), sps.end());
    frame.insert(frame.end(), {0, 0, 1});
    frame.insert(frame.end(), pps.begin(), pps.end());
    frame.insert(frame.end(), {0, 0, 1, 0x65, 0x88, 0x84});
    Bytes expected = {1, 0x64, 0x0C, 0x28, 0xFF, 0xE1, 0, uint8_t(sps.size())};
    expected.insert(expected.end(), sps.begin(), sps.end());
    expected.insert(expected.end(), {1, 0, uint8_t(pps.size())});
    expected.insert(expected.end(), pps.begin(), pps.end());

    // An SPS beyond the 256-byte store: none, and the defaults 77/0x40/30.
    Bytes longSps = {0, 0, 1, 0x67};
    longSps.resize(4 + 300, 0x5A);
    longSps.insert(longSps.end(), {0, 0, 1});
    longSps.insert(longSps.end(), pps.begin(), pps.end());
    longSps.insert(longSps.end(), {0, 0, 1, 0x65, 0x88});
    Bytes defaults = {1, 77, 0x40, 30, 0xFF, 0xE0, 0, 0, 1, 0, uint8_t(pps.size())};
    defaults.insert(defaults.end(), pps.begin(), pps.end());

    for (const auto& [input, avcC] : {std::pair{frame, expected}, std::pair{longSps, defaults}}) {
        Mp4Run run(CMp4Packet::kTypeMp4);
        run.video(input, 0);
        const Bytes later = h264Frame(20);  // another key frame changes nothing
        run.video(later, 0);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        const Box* box = trackBox(f, top, "vide", "mdia/minf/stbl/stsd/avc1/avcC");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->content(f), avcC);
        const Box* avc1 = trackBox(f, top, "vide", "mdia/minf/stbl/stsd/avc1");
        EXPECT_EQ(be16(&f[avc1->contentOffset() + 24]), 352);
        EXPECT_EQ(be16(&f[avc1->contentOffset() + 26]), 288);
    }
}

TEST(Mp4Packet, AudioSampleEntries)
{
    struct Case {
        int32_t type;
        int32_t encodeType;
        int32_t rate;
        Bytes config;  // decoder specific info; empty: none
    } const cases[] = {
        {CMp4Packet::kTypeMp4, kAac, 48000, {0x11, 0x90}},
        {CMp4Packet::kTypeMov, kAac, 44100, {0x12, 0x10}},
        {CMp4Packet::kTypeMp4, kAac, 0, {}},  // rate 0 is not in the list
        {CMp4Packet::kTypeMp464, kMpegAudio, 48000, {}},
        {CMp4Packet::kTypeMov64, kMpegAudio, 32000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.encodeType);
        Mp4Run run(c.type);
        run.video(h264Frame(20), 0);
        run.audio(Bytes(30, 0x44), c.encodeType, c.rate);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        const bool mov = c.type == CMp4Packet::kTypeMov || c.type == CMp4Packet::kTypeMov64;
        const Box* mp4a = trackBox(f, top, "soun", "mdia/minf/stbl/stsd/mp4a");
        ASSERT_NE(mp4a, nullptr);
        const Bytes a = mp4a->content(f);
        EXPECT_EQ(be16(&a[8]), mov ? 1 : 0);
        EXPECT_EQ(be16(&a[16]), 2);       // channels
        EXPECT_EQ(be16(&a[18]), 16);      // sample size
        EXPECT_EQ(be16(&a[20]), mov ? 0xFFFE : 0);
        EXPECT_EQ(be32(&a[24]), uint32_t(c.rate) << 16);
        EXPECT_EQ(be32(&f[trackBox(f, top, "soun", "mdia/mdhd")->contentOffset() + 12]), uint32_t(c.rate));
        const Box* esds = nullptr;
        if (mov) {
            EXPECT_EQ(be32(&a[28]), 1024u);
            EXPECT_EQ(be32(&a[40]), 2u);
            const Box* wave = trackBox(f, top, "soun", "mdia/minf/stbl/stsd/mp4a/wave");
            ASSERT_NE(wave, nullptr);
            ASSERT_EQ(wave->children.size(), 3u);  // no terminator box
            EXPECT_EQ(wave->children[0].type, "frma");
            EXPECT_EQ(fourcc(f, wave->children[0].contentOffset()), "mp4a");
            EXPECT_EQ(wave->children[1].type, "mp4a");
            EXPECT_EQ(wave->children[1].size, 12u);
            esds = &wave->children[2];
        } else {
            esds = trackBox(f, top, "soun", "mdia/minf/stbl/stsd/mp4a/esds");
        }
        ASSERT_NE(esds, nullptr);
        ASSERT_EQ(esds->type, "esds");
        const Bytes e = esds->content(f);
        const uint8_t oti = c.encodeType == kAac ? 0x40 : 0x69;
        const size_t d = c.config.size();
        const uint8_t l2 = uint8_t(d ? 18 + d : 13);
        Bytes expected = {0, 0, 0, 0, 3, 0x80, 0x80, 0x80, uint8_t(l2 + 14), 0, 2, 0x10, 4, 0x80, 0x80, 0x80, l2,
                          oti, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (d) {
            expected.insert(expected.end(), {5, 0x80, 0x80, 0x80, uint8_t(d)});
            expected.insert(expected.end(), c.config.begin(), c.config.end());
        }
        expected.insert(expected.end(), {6, 0x80, 0x80, 0x80, 1, 2});
        EXPECT_EQ(e, expected);
        // AAC and MPEG audio frames last 1024 and 1152 samples.
        EXPECT_EQ(words(f, trackBox(f, top, "soun", "mdia/minf/stbl/stts")),
                  (std::vector<uint32_t>{1, 1, c.encodeType == kAac ? 1024u : 1152u}));
    }
}

TEST(Mp4Packet, AdtsHeaderComesOffWithinTheSample)
{
    struct Case {
        const char* name;
        Bytes sample;
        uint32_t storedSize;
        uint8_t firstByte;
    } const cases[] = {
        {"whole frame", adts(20, 27), 20, 0x21},
        {"header announces less: the frame's payload", adts(20, 17), 10, 0x21},
        {"header announces more than the sample holds", adts(20, 500), 20, 0x21},
        {"header announces less than itself", adts(20, 3), 20, 0x21},
        {"CRC-protected header stays", adts(20, 29, true), 27, 0xFF},
        {"only a header", adts(0, 7), 0, 0},
        {"shorter than a header stays", Bytes{0xFF, 0xF1, 0x4C, 0x80, 0x02}, 5, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4Run run(CMp4Packet::kTypeMp4);
        run.video(h264Frame(20), 0);
        const size_t videoEnd = 48 + h264Frame(20).size() + 1;
        run.audio(c.sample);
        run.video(h264Frame(20, false), 1);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        EXPECT_EQ(words(f, trackBox(f, top, "soun", "mdia/minf/stbl/stsz")),
                  (std::vector<uint32_t>{0, 1, c.storedSize}));
        EXPECT_EQ(chunkOffsets(f, top, "vide")[1], videoEnd + c.storedSize);
        if (c.storedSize) {
            EXPECT_EQ(f[videoEnd], c.firstByte);
        }
    }
}

TEST(Mp4Packet, Mpeg4VisualConfigurationFromIFrames)
{
    const Bytes vos = {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB5, 0x09};
    const Bytes vol = {0, 0, 1, 0x00, 0, 0, 1, 0x20, 0x08, 0xC8, 0x0D, 0x40};
    const Bytes vop = {0, 0, 1, 0xB6, 0x10, 0x20, 0x30, 0x40};
    auto frame = [&](std::initializer_list<Bytes> parts) {
        Bytes f;
        for (const Bytes& p : parts) {
            f.insert(f.end(), p.begin(), p.end());
        }
        return f;
    };
    Bytes header = vos;
    header.insert(header.end(), vol.begin(), vol.end());
    // User data long enough to need more than one length byte.
    Bytes userData = {0, 0, 1, 0xB2};
    userData.resize(4 + 200, 'u');
    Bytes longHeader = header;
    longHeader.insert(longHeader.end(), userData.begin(), userData.end());
    Bytes tooLong = header;
    tooLong.insert(tooLong.end(), {0, 0, 1, 0xB2});
    tooLong.resize(tooLong.size() + 300, 'x');

    struct Case {
        const char* name;
        std::vector<std::pair<Bytes, int32_t>> frames;  // bytes, sub type
        Bytes config;
    } const cases[] = {
        {"headers before the VOP", {{frame({header, vop}), 0}, {frame({vop}), 1}}, header},
        {"a P frame changes nothing", {{frame({header, vop}), 0}, {frame({vol, vop}), 1}}, header},
        {"a later I frame renews it", {{frame({header, vop}), 0}, {frame({vol, vop}), 0}}, vol},
        {"headers without a VOP empty it", {{frame({header, vop}), 0}, {frame({vol}), 0}}, {}},
        {"an I frame without headers keeps it", {{frame({header, vop}), 0}, {frame({vop}), 0}}, header},
        {"with user data", {{frame({longHeader, vop}), 0}}, longHeader},
        {"beyond the store: not taken", {{frame({header, vop}), 0}, {frame({tooLong, vop}), 0}}, header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4Run run(CMp4Packet::kTypeMp4);
        for (const auto& [bytes, sub] : c.frames) {
            EXPECT_EQ(run.video(bytes, sub, kMpeg4), kSGOk);
        }
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        const Box* esds = trackBox(f, top, "vide", "mdia/minf/stbl/stsd/mp4v/esds");
        ASSERT_NE(esds, nullptr);
        const Bytes e = esds->content(f);
        const size_t d = c.config.size();
        const uint32_t l2 = d ? 18 + uint32_t(d) : 13;
        // Lengths in four bytes, seven bits each.
        auto length = [](uint32_t n) {
            return Bytes{uint8_t(0x80 | n >> 21), uint8_t(0x80 | (n >> 14 & 0x7F)), uint8_t(0x80 | (n >> 7 & 0x7F)),
                         uint8_t(n & 0x7F)};
        };
        Bytes expected = {0, 0, 0, 0, 3};
        const Bytes l1Bytes = length(l2 + 14);
        expected.insert(expected.end(), l1Bytes.begin(), l1Bytes.end());
        expected.insert(expected.end(), {0, 1, 0x10, 4});
        const Bytes l2Bytes = length(l2);
        expected.insert(expected.end(), l2Bytes.begin(), l2Bytes.end());
        expected.insert(expected.end(), {0x20, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        if (d) {
            expected.push_back(5);
            const Bytes dBytes = length(uint32_t(d));
            expected.insert(expected.end(), dBytes.begin(), dBytes.end());
            expected.insert(expected.end(), c.config.begin(), c.config.end());
        }
        expected.insert(expected.end(), {6, 0x80, 0x80, 0x80, 1, 2});
        EXPECT_EQ(e, expected);
    }
}

TEST(Mp4Packet, FileTypesOf32BitsStopBefore4GiB)
{
    const uint64_t limit = 0xFFFFFFFFull;
    const Bytes key = h264Frame(100);
    const uint32_t keySize = uint32_t(key.size() + 1);
    struct Case {
        int32_t type;
        uint64_t position;  // of the second sample
        bool accepted;
    } const cases[] = {
        // MP4: the media data box from offset 40 must stay within 4 GiB.
        {CMp4Packet::kTypeMp4, limit + 40 - keySize - 2, true},
        {CMp4Packet::kTypeMp4, limit + 40 - keySize + 1, false},
        {CMp4Packet::kTypeMov, limit + 28 - keySize + 1, false},
        // Without seeking only the chunk offset counts (past the 8-byte header).
        {CMp4Packet::kTypeMp4NoSeek, limit - 8, true},
        {CMp4Packet::kTypeMp4NoSeek, limit - 7, false},
        {CMp4Packet::kTypeMp464, limit + 1000, true},
        {CMp4Packet::kTypeMov64, limit * 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Mp4Run run(c.type);
        ASSERT_EQ(run.video(key, 0), kSGOk);
        run.out.placeFile = false;
        run.writer.SetFilePositionForTest(c.position);
        const size_t deliveries = run.out.pieces.size();
        EXPECT_EQ(run.video(key, 0), c.accepted ? kSGOk : kSGNoMemory);
        // A refused frame leaves no bytes and no index entry; the file goes on.
        EXPECT_EQ(run.out.pieces.size(), deliveries + (c.accepted ? 1 : 0));
        EXPECT_EQ(run.writer.PackageEnd(nullptr, nullptr), kSGOk);
        const Bytes& moov = run.out.pieces[run.out.pieces.size() - (c.type == CMp4Packet::kTypeMp4NoSeek ? 1 : 2)];
        const std::vector<Box> top = walk(moov);
        const std::vector<uint64_t> offsets = chunkOffsets(moov, top, "vide");
        ASSERT_EQ(offsets.size(), c.accepted ? 2u : 1u);
        if (c.accepted) {
            const uint64_t header = c.type == CMp4Packet::kTypeMp4NoSeek ? 8 : 0;
            EXPECT_EQ(offsets[1], c.position + header);
        }
    }
}

TEST(Mp4Packet, MovieBoxIntoTheReserve)
{
    for (uint32_t reserve : {4096u, 100u}) {
        SCOPED_TRACE(reserve);
        Mp4Run run(CMp4Packet::kTypeMp4, reserve);
        run.video(h264Frame(50), 0);
        run.video(h264Frame(50, false), 1);
        const Bytes f = run.finish();
        const std::vector<Box> top = walk(f);
        const bool fits = reserve == 4096;
        ASSERT_EQ(top.size(), 4u);
        EXPECT_EQ(top[0].type, "ftyp");
        if (fits) {
            // free and moov fill the reserve exactly; the media data follows.
            EXPECT_EQ(top[1].type, "free");
            EXPECT_EQ(top[2].type, "moov");
            EXPECT_EQ(top[1].size + top[2].size, reserve + 8);
            EXPECT_EQ(top[3].type, "mdat");
            EXPECT_EQ(top[3].offset, 32u + 8 + reserve);
            EXPECT_EQ(chunkOffsets(f, top, "vide")[0], top[3].offset + 8);
        } else {
            EXPECT_EQ(top[1].type, "free");
            EXPECT_EQ(top[1].size, reserve + 8);
            EXPECT_EQ(top[2].type, "mdat");
            EXPECT_EQ(top[3].type, "moov");
        }
    }
}

TEST(Mp4Packet, SeekInfoResetAndCapacity)
{
    CMp4Packet writer(CMp4Packet::kTypeMp4);
    SGOutputInfo info{};
    EXPECT_EQ(writer.GetSeekInfo(&info), 0);  // before Init
    EXPECT_EQ(writer.PackageBegin(nullptr, nullptr), kSGBadFrame);
    EXPECT_EQ(writer.PackageEnd(nullptr, nullptr), kSGBadFrame);

    WriterTest::Output out;
    out.attach(writer);
    for (int file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        const size_t first = out.pieces.size();
        ASSERT_EQ(writer.Init(), kSGOk);
        ASSERT_EQ(writer.PackageBegin(nullptr, nullptr), kSGOk);
        EXPECT_EQ(out.positions[first], 0);  // each file starts at offset 0
        Bytes key = h264Frame(40);
        SGFrameInfo d = videoFrame(key, kH264, 0, 0);
        ASSERT_EQ(writer.InputData(&d), kSGOk);
        const int length = writer.GetSeekInfo(&info);
        ASSERT_GT(length, 0);
        EXPECT_EQ(info.offset_type, 0);
        EXPECT_EQ(info.position, int32_t(48 + key.size() + 1));
        const Bytes seek(info.data, info.data + length);
        ASSERT_EQ(writer.PackageEnd(nullptr, nullptr), kSGOk);
        // The seek data is the movie box PackageEnd writes at that position.
        EXPECT_EQ(out.pieces[out.pieces.size() - 2], seek);
        EXPECT_EQ(out.positions[out.positions.size() - 2], info.position);
        EXPECT_EQ(writer.Reset(), kSGOk);
    }

    EXPECT_EQ(writer.InputData(nullptr), kSGBadFrame);
    SGFrameInfo empty{};
    empty.frame_type = 1;
    EXPECT_EQ(writer.InputData(&empty), kSGBadFrame);

    const SGCapacityInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(writer.GetPacketCapacityC(0, &list, &count), kSGOk);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(list[2].encode_type, 12);
    ASSERT_EQ(writer.GetPacketCapacityCPP(1, &list, &count), kSGOk);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].encode_type, 33);
    EXPECT_EQ(list[1].encode_type, 38);
    WriterTest::LogCapture log;
    EXPECT_EQ(writer.GetPacketCapacityCPP(2, &list, &count), kSGBadFrame);
    EXPECT_TRUE(log.contains("Unknow capacity type."));
    EXPECT_EQ(writer.GetPacketCapacityC(0, nullptr, &count), kSGBadFrame);
}

TEST(Mp4Boxes, DataTrackEntryIsThePrivateBox)
{
    // The writer never sets up a data track; the tree would give it this entry.
    CBox_stsd stsd(kMp4Variant);
    Mp4TrackParams params;
    stsd.Init(kTrackData, &params);
    CSGBuffer buffer;
    ASSERT_EQ(stsd.Write(&buffer), 16u + 85u);
    const Bytes b(buffer.Data(), buffer.Data() + buffer.Length());
    EXPECT_EQ(be32(&b[16]), 85u);
    EXPECT_EQ(fourcc(b, 20), "ZVAV");
    EXPECT_EQ(be16(&b[16 + 8 + 74]), 0x18);
    EXPECT_EQ(b.back(), 0xFF);
}

} // namespace vl_test_Mp4PacketTest
