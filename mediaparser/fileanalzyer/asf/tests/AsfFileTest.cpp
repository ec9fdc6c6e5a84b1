// The ASF analyzer on files made by ffmpeg (H.264 with AAC, MPEG-4 under
// both compression codes): frames, sizes, key flags, times and places as
// ffprobe lists them, video that decodes like the file, AAC frames as
// ffmpeg's ADTS copy. Hand-built files cover the packet layouts, compressed
// and damaged packets, packet counts that do not fit the file and the
// vendor video inside ASF.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/asf/AsfFile.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/MediaTools.h"

namespace vl_test_AsfFileTest {

using namespace Zolva::StreamParser;
using namespace FileTest;

namespace {

constexpr int kPreroll = 3100;
constexpr uint32_t kPacketSize = 3200;

struct Variant {
    const char* name;
    const char* video;
    const char* rawFormat;
    int32_t encodeType;
};

std::vector<const IndexedFrame*> ofType(const IndexRecorder& r, int32_t type)
{
    std::vector<const IndexedFrame*> out;
    for (const IndexedFrame& f : r.frames) {
        if (f.info.frametype == type)
            out.push_back(&f);
    }
    return out;
}

} // namespace

TEST(AsfFile, FilesMadeByFfmpeg)
{
    const Variant variants[] = {
        {"h264", "-c:v libx264 -bf 0", "h264", 4},
        {"mpeg4 M4S2", "-c:v mpeg4", "m4v", 1},
        {"mpeg4 MP4S", "-c:v mpeg4 -vtag MP4S", "m4v", 1},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        MediaTools::TempDir dir;
        const std::string path = dir.file("a.asf");
        ASSERT_TRUE(ffmpeg(std::string("-f lavfi -i sine=frequency=440:sample_rate=16000 -f lavfi -i "
                                       "testsrc2=size=160x120:rate=25 -t 2 ") +
                               v.video + " -c:a aac -ac 1",
                           path));
        CASFFile asf;
        IndexRecorder rec;
        ASSERT_EQ(indexFile(asf, path, rec), 0);
        const auto videoPackets = MediaTools::probePackets(path, "v:0");
        const auto audioPackets = MediaTools::probePackets(path, "a:0");
        const auto video = ofType(rec, 1);
        const auto audio = ofType(rec, 2);
        ASSERT_EQ(video.size(), videoPackets.size());
        ASSERT_EQ(audio.size(), audioPackets.size());
        EXPECT_EQ(rec.info.videocount, video.size());
        EXPECT_EQ(rec.info.audiocount, audio.size());
        EXPECT_EQ(rec.info.fileduration, video.size() / 25);
        for (size_t k = 0; k < video.size(); ++k) {
            SCOPED_TRACE(k);
            const IndexedFrame& f = *video[k];
            const auto& p = videoPackets[k];
            EXPECT_EQ(f.info.framesubtype == 0, p.key);
            EXPECT_EQ(f.info.encodetype, v.encodeType);
            EXPECT_EQ(f.info.width, 160);
            EXPECT_EQ(f.info.height, 120);
            EXPECT_EQ(f.info.rate, 25);
            EXPECT_EQ(f.info.timestamp, p.dtsMs + kPreroll);
            EXPECT_GE(f.entry.frameOffset, p.pos);
            EXPECT_LT(f.entry.frameOffset, p.pos + int64_t(kPacketSize));
            // Key frames may carry the stream header's configuration.
            if (!p.key)
                EXPECT_EQ(f.info.framedatalen, p.size);
            else
                EXPECT_GE(f.info.framedatalen, p.size);
        }
        for (size_t k = 0; k < audio.size(); ++k) {
            EXPECT_EQ(audio[k]->info.timestamp, audioPackets[k].dtsMs + kPreroll);
            EXPECT_EQ(audio[k]->info.framedatalen, audioPackets[k].size + 7);
            EXPECT_EQ(audio[k]->info.encodetype, 26);
        }
        // Read back: the video decodes like the file, the audio is ffmpeg's
        // ADTS copy.
        Bytes videoBytes, audioBytes;
        for (const IndexedFrame& f : rec.frames) {
            IndexedFrame back;
            ASSERT_EQ(readBack(asf, f.entry.indexNumber, back), 0);
            EXPECT_EQ(back.body, f.body);
            Bytes& to = f.info.frametype == 1 ? videoBytes : audioBytes;
            to.insert(to.end(), back.body.begin(), back.body.end());
        }
        const std::string raw = dir.file("v.raw");
        ASSERT_TRUE(writeBytes(raw, videoBytes));
        EXPECT_EQ(decodedVideoMd5(raw, std::string("-f ") + v.rawFormat), decodedVideoMd5(path));
        const std::string adts = dir.file("a.aac");
        ASSERT_TRUE(ffmpeg("-i '" + path + "' -vn -c copy -f adts", adts));
        EXPECT_EQ(audioBytes, MediaTools::readFile(adts));
    }
}

namespace {

void guid(Bytes& b, const uint8_t* g) { b.insert(b.end(), g, g + 16); }

// A video-only ASF file, stream 1 with the given compression code, one
// media object per single-payload packet. The packet: error correction
// 0x82 and two bytes, length flags with a 16-bit padding length, property
// flags with 32-bit media object number and offset and an 8-bit replicated
// data length, 8 replicated bytes. `compressed` packets carry replicated
// length 1; `declared` overrides the packet count.
struct AsfBuilder {
    std::string code = "H264";
    Bytes codecData; // behind the bitmap header
    std::vector<Bytes> objects;
    std::vector<bool> keys;
    std::vector<size_t> compressed;
    int64_t declared = -1;

    Bytes build() const
    {
        Bytes fileProps;
        guid(fileProps, kAsfFilePropertiesGuid);
        putLE(fileProps, 104, 8);
        fileProps.resize(92, 0);
        putLE(fileProps, kPacketSize, 4);
        putLE(fileProps, kPacketSize, 4);
        putLE(fileProps, 0, 4);
        Bytes ts;
        putLE(ts, 64, 4);
        putLE(ts, 48, 4);
        ts.push_back(2);
        putLE(ts, 40, 2);
        putLE(ts, 40, 4);
        putLE(ts, 64, 4);
        putLE(ts, 48, 4);
        putLE(ts, 1, 2);
        putLE(ts, 24, 2);
        ts.insert(ts.end(), code.begin(), code.end());
        ts.resize(51, 0);
        ts.insert(ts.end(), codecData.begin(), codecData.end());
        Bytes stream;
        guid(stream, kAsfStreamPropertiesGuid);
        putLE(stream, 78 + ts.size(), 8);
        guid(stream, kAsfVideoMediaGuid);
        stream.resize(64, 0);
        putLE(stream, ts.size(), 4);
        putLE(stream, 0, 4);
        putLE(stream, 1, 2);
        putLE(stream, 0, 4);
        stream.insert(stream.end(), ts.begin(), ts.end());
        Bytes out;
        guid(out, kAsfHeaderGuid);
        putLE(out, 30 + fileProps.size() + stream.size(), 8);
        putLE(out, 2, 4);
        out.push_back(1);
        out.push_back(2);
        out.insert(out.end(), fileProps.begin(), fileProps.end());
        out.insert(out.end(), stream.begin(), stream.end());
        guid(out, kAsfDataGuid);
        putLE(out, 50 + objects.size() * kPacketSize, 8);
        out.resize(out.size() + 16, 0);
        putLE(out, uint64_t(declared >= 0 ? declared : int64_t(objects.size())), 8);
        out.push_back(1);
        out.push_back(1);
        for (size_t k = 0; k < objects.size(); ++k) {
            const Bytes& data = objects[k];
            const bool squeezed = std::find(compressed.begin(), compressed.end(), k) != compressed.end();
            const uint32_t rep = squeezed ? 1 : 8;
            const uint32_t padding = uint32_t(kPacketSize - 3 - 10 - 10 - rep - data.size());
            Bytes p = {0x82, 0, 0, 0x10, 0x3D};
            putLE(p, padding, 2);
            putLE(p, 1000 + 40 * k, 4);
            putLE(p, 40, 2);
            p.push_back(uint8_t((keys.size() > k && keys[k] ? 0x80 : 0) | 1));
            putLE(p, k, 4);
            putLE(p, 0, 4);
            p.push_back(uint8_t(rep));
            if (!squeezed) {
                putLE(p, data.size(), 4);
                putLE(p, 40 * k, 4);
            } else {
                p.push_back(0);
            }
            p.insert(p.end(), data.begin(), data.end());
            p.resize(kPacketSize, 0);
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }
};

IndexRecorder indexBytes(const Bytes& file, int expected = 0)
{
    MediaTools::TempDir dir;
    const std::string path = dir.file("h.asf");
    EXPECT_TRUE(writeBytes(path, file));
    CASFFile asf;
    IndexRecorder rec;
    EXPECT_EQ(indexFile(asf, path, rec), expected);
    return rec;
}

} // namespace

TEST(AsfFile, PacketLayoutsAndCounts)
{
    AsfBuilder b;
    b.code = "h264"; // lower case matches
    for (int k = 0; k < 4; ++k)
        b.objects.push_back(Bytes(k == 0 ? 3069 : 500 + size_t(k), uint8_t(k + 1)));
    b.keys = {true, false, false, false};
    const IndexRecorder all = indexBytes(b.build());
    ASSERT_EQ(all.frames.size(), 4u); // the last one at the end of the data
    EXPECT_EQ(all.frames[0].info.framedatalen, 3069);
    EXPECT_EQ(all.frames[0].body, Bytes(3069, 1));
    EXPECT_EQ(all.frames[0].info.encodetype, 4);
    EXPECT_EQ(all.frames[0].info.width, 64);
    EXPECT_EQ(all.frames[1].info.rate, 25);
    EXPECT_EQ(all.frames[3].body, Bytes(503, 4));
    EXPECT_EQ(all.info.fileduration, 0u); // 4 frames at 25

    // A compressed payload is skipped; the packet behind it is read.
    AsfBuilder c = b;
    c.compressed = {1};
    const IndexRecorder skipped = indexBytes(c.build());
    ASSERT_EQ(skipped.frames.size(), 3u);
    EXPECT_EQ(skipped.frames[1].body, Bytes(502, 3));

    // No packets at all; more packets announced than the file holds.
    AsfBuilder none = b;
    none.declared = 0;
    EXPECT_TRUE(indexBytes(none.build()).frames.empty());
    AsfBuilder many = b;
    many.declared = int64_t(1) << 40;
    EXPECT_EQ(indexBytes(many.build()).frames.size(), 4u);

    // A payload length that leaves the packet drops the packet only.
    Bytes broken = b.build();
    const size_t second = broken.size() - 3 * kPacketSize;
    broken[second + 5] = 0xFF; // padding length 0xFFxx
    broken[second + 6] = 0xFF;
    const IndexRecorder dropped = indexBytes(broken);
    EXPECT_EQ(dropped.frames.size(), 3u);

    // Not an ASF file; a header that claims more than the file.
    EXPECT_TRUE(indexBytes(Bytes(500, 7), 9).frames.empty());
    Bytes huge = b.build();
    huge[16] = 0xFF;
    huge[17] = 0xFF;
    huge[18] = 0xFF;
    huge[19] = 0x7F;
    indexBytes(huge, 9);
}

TEST(AsfFile, KeyFramesGetTheirConfiguration)
{
    // H.264: a small key frame holds only the parameter sets; they go in
    // front of the next key frame, and P frames behind a three-byte start
    // code are marked as such (never one behind a four-byte code).
    AsfBuilder h;
    const Bytes sets = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0xAB, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    Bytes idr = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0x43};
    idr.resize(120, 0x55); // above the size of a frame of parameter sets only
    const Bytes p3 = {0, 0, 1, 0x01, 0x9A, 0x11};
    const Bytes p4 = {0, 0, 0, 1, 0x41, 0x9A, 0x12};
    h.objects = {sets, idr, p3, p4};
    h.keys = {true, true, false, false};
    const IndexRecorder r = indexBytes(h.build());
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.frames[0].body, sets);
    Bytes joined = sets;
    joined.insert(joined.end(), idr.begin(), idr.end());
    EXPECT_EQ(r.frames[1].body, joined);
    EXPECT_EQ(r.frames[2].body, (Bytes{0, 0, 1, 0x61, 0x9A, 0x11}));
    EXPECT_EQ(r.frames[3].body, p4);

    // Parameter sets kept only in the stream header, in start-code form, go
    // in front of a key frame without its own; MPEG-4 configuration goes in
    // front of a key frame that does not begin with its own.
    AsfBuilder withSets;
    withSets.codecData = sets;
    withSets.objects = {idr, p4, joined};
    withSets.keys = {true, false, true};
    const IndexRecorder s = indexBytes(withSets.build());
    ASSERT_EQ(s.frames.size(), 3u);
    EXPECT_EQ(s.frames[0].body, joined);
    EXPECT_EQ(s.frames[1].body, p4);
    EXPECT_EQ(s.frames[2].body, joined);
    AsfBuilder m4v;
    m4v.code = "M4S2";
    m4v.codecData = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB5, 9};
    const Bytes vop = {0, 0, 1, 0xB6, 0x10, 0x20};
    const Bytes vos = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0x10};
    m4v.objects = {vop, vos, vop};
    m4v.keys = {true, true, false};
    const IndexRecorder m = indexBytes(m4v.build());
    ASSERT_EQ(m.frames.size(), 3u);
    Bytes configured = m4v.codecData;
    configured.insert(configured.end(), vop.begin(), vop.end());
    EXPECT_EQ(m.frames[0].body, configured);
    EXPECT_EQ(m.frames[1].body, vos);
    EXPECT_EQ(m.frames[2].body, vop);
}

TEST(AsfFile, VendorVideoInsideAsf)
{
    using namespace VendorFixtures;
    const std::vector<AccessUnit> units = h264AccessUnits(4);
    ASSERT_EQ(units.size(), 4u);
    // "N264": the Liyuan units, each with its length in front.
    {
        AsfBuilder b;
        b.code = "N264";
        for (const AccessUnit& au : units) {
            Bytes payload;
            for (const Nal& n : au.nals) {
                Bytes unit = {0, 0, 0, 1};
                append(unit, n.bytes);
                if (n.type() != 7) {
                    putLE16(payload, uint32_t(unit.size()));
                    append(payload, {0, 0});
                } else {
                    unit.resize(16, 0); // the vendor's fixed-size parameter set
                }
                append(payload, unit);
            }
            b.objects.push_back(payload);
        }
        b.keys = {true, false, false, false};
        const IndexRecorder rec = indexBytes(b.build());
        ASSERT_EQ(rec.frames.size(), 4u);
        for (size_t k = 1; k < 4; ++k) {
            EXPECT_EQ(rec.frames[k].info.encodetype, 4);
            EXPECT_EQ(rec.frames[k].body, annexB(units[k].nals)) << k;
        }
    }
    // "HKH4" whose frames are private groups: the body is the block.
    {
        AsfBuilder b;
        b.code = "HKH4";
        for (size_t k = 0; k < units.size(); ++k) {
            Bytes g;
            putLE32(g, 1);
            g.resize(12, 0);
            putLE32(g, 0x1000);
            putLE32(g, 0x1001);
            putLE32(g, 64 | (48u << 16));
            putLE32(g, 0x1003);
            putLE32(g, 0x1019);
            g.resize(48, 0);
            putLE16(g, k == 0 ? 0x1003 : 0x1004);
            g.resize(64, 0);
            putLE32(g, uint32_t(units[k].bytes.size()));
            append(g, units[k].bytes);
            b.objects.push_back(g);
        }
        b.keys = {true, false, false, false};
        MediaTools::TempDir dir;
        const std::string path = dir.file("hik.asf");
        ASSERT_TRUE(writeBytes(path, b.build()));
        CASFFile asf;
        IndexRecorder rec;
        ASSERT_EQ(indexFile(asf, path, rec), 0);
        ASSERT_EQ(rec.frames.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(rec.frames[k].info.encodetype, 129);
            EXPECT_EQ(rec.frames[k].info.width, 64);
            EXPECT_EQ(rec.frames[k].body.size(), units[k].bytes.size() + 20) << k;
            IndexedFrame back;
            ASSERT_EQ(readBack(asf, rec.frames[k].entry.indexNumber, back), 0);
            EXPECT_EQ(back.body, rec.frames[k].body);
        }
    }
}

TEST(AsfFile, VendorProgramStreamInsideAsf)
{
    // "HKH4" whose frames are packs: the sink sees the frames found in each
    // stored frame, with the stored frame's place.
    using namespace PsBuilder;
    AsfBuilder b;
    b.code = "HKH4";
    for (int k = 0; k < 3; ++k) {
        Bytes pack = packHeader(90000 + 3600 * uint64_t(k), 40 + k);
        if (k == 0)
            append(pack, streamMap({}, {{0x1B, 0xE0, {}}}));
        Pes v;
        v.pts = 90000 + 3600 * uint64_t(k);
        v.extraHeader = {0xFC};
        v.payload = Bytes(100 + size_t(k), uint8_t(k + 1));
        append(pack, pes(v));
        b.objects.push_back(pack);
    }
    b.keys = {true, false, false};
    MediaTools::TempDir dir;
    const std::string path = dir.file("ps.asf");
    ASSERT_TRUE(writeBytes(path, b.build()));
    CASFFile asf;
    IndexRecorder rec;
    ASSERT_EQ(indexFile(asf, path, rec), 0);
    ASSERT_GE(rec.frames.size(), 2u);
    int32_t sequence = 0;
    for (const IndexedFrame& f : rec.frames) {
        EXPECT_EQ(f.info.frametype, 1);
        EXPECT_EQ(f.info.frameseq, ++sequence);
        ASSERT_LT(size_t(f.entry.indexNumber), b.objects.size());
        EXPECT_EQ(f.body, Bytes(100 + size_t(f.entry.indexNumber), uint8_t(f.entry.indexNumber + 1)));
        IndexedFrame back;
        ASSERT_EQ(readBack(asf, f.entry.indexNumber, back), 0);
        EXPECT_EQ(back.info.frametype, 1);
    }
}

TEST(AsfFile, FramesReadWhileIndexing)
{
    MediaTools::TempDir dir;
    const std::string path = dir.file("t.asf");
    ASSERT_TRUE(ffmpeg("-f lavfi -i sine=sample_rate=16000 -f lavfi -i testsrc2=size=96x64:rate=25 -t 4 "
                       "-c:v libx264 -c:a aac -ac 1",
                       path));
    CASFFile asf;
    IndexRecorder rec;
    std::atomic<bool> done{false};
    std::thread indexer([&] {
        EXPECT_EQ(indexFile(asf, path, rec), 0);
        done.store(true);
    });
    int reads = 0;
    while (!done.load()) {
        int32_t count = 0;
        asf.countByType(-1, &count);
        if (count > 0) {
            IndexedFrame back;
            EXPECT_EQ(readBack(asf, count - 1, back), 0);
            ++reads;
        }
        std::this_thread::yield();
    }
    indexer.join();
    IndexedFrame last;
    EXPECT_EQ(readBack(asf, int32_t(rec.frames.size()) - 1, last), 0);
    EXPECT_EQ(last.body, rec.frames.back().body);

    // A sink that refuses an audio frame gets the later frames without
    // bytes; reading them back still gives them.
    CASFFile quiet;
    IndexRecorder refusing;
    refusing.answer = [](size_t) { return -1; };
    ASSERT_EQ(indexFile(quiet, path, refusing), 0);
    size_t firstAudio = 0;
    while (firstAudio < refusing.frames.size() && refusing.frames[firstAudio].info.frametype != 2)
        ++firstAudio;
    ASSERT_LT(firstAudio + 1, refusing.frames.size());
    const IndexedFrame& after = refusing.frames.back();
    EXPECT_TRUE(after.body.empty());
    IndexedFrame again;
    ASSERT_EQ(readBack(quiet, after.entry.indexNumber, again), 0);
    EXPECT_EQ(again.body, rec.frames.back().body);
}

TEST(AsfFile, DamagedFilesAndTheFactory)
{
    MediaTools::TempDir dir;
    const std::string path = dir.file("d.asf");
    ASSERT_TRUE(ffmpeg("-f lavfi -i sine=sample_rate=16000 -f lavfi -i testsrc2=size=96x64:rate=25 -t 1 "
                       "-c:v libx264 -c:a aac -ac 1",
                       path));
    survivesDamage([] { return new CASFFile(); }, MediaTools::readFile(path), dir.path());
    std::unique_ptr<IFileAnalzyer> made(createFileAnalyzer(9));
    EXPECT_NE(dynamic_cast<CASFFile*>(made.get()), nullptr);
    CASFFile asf;
    IndexRecorder rec;
    EXPECT_EQ(asf.ParseFile(FilePtr(), &rec), 6);
    IndexedFrame none;
    EXPECT_NE(readBack(asf, 0, none), 0);
    int progress = -1;
    EXPECT_EQ(asf.getProgress(&progress), 0);
}

TEST(AsfFile, AudioPayloadLongerThanAnyFrame)
{
    // An AAC stream (number 2) and one packet whose size, taken from the
    // file, makes its single payload almost 2 GiB long: indexed as a frame
    // above the cap, never read.
    const uint32_t packetSize = 0x7FFFFFFCu + 26;
    Bytes fileProps;
    guid(fileProps, kAsfFilePropertiesGuid);
    putLE(fileProps, 104, 8);
    fileProps.resize(92, 0);
    putLE(fileProps, packetSize, 4);
    putLE(fileProps, packetSize, 4);
    putLE(fileProps, 0, 4);
    Bytes wave;
    putLE(wave, 0xFF, 2); // AAC
    putLE(wave, 1, 2);
    putLE(wave, 16000, 4);
    putLE(wave, 2000, 4);
    putLE(wave, 1, 2);
    putLE(wave, 16, 2);
    putLE(wave, 2, 2);
    wave.push_back(0x14); // AAC LC, 16 kHz, mono
    wave.push_back(0x08);
    Bytes stream;
    guid(stream, kAsfStreamPropertiesGuid);
    putLE(stream, 78 + wave.size(), 8);
    guid(stream, kAsfAudioMediaGuid);
    stream.resize(64, 0);
    putLE(stream, wave.size(), 4);
    putLE(stream, 0, 4);
    putLE(stream, 2, 2);
    putLE(stream, 0, 4);
    stream.insert(stream.end(), wave.begin(), wave.end());
    Bytes file;
    guid(file, kAsfHeaderGuid);
    putLE(file, 30 + fileProps.size() + stream.size(), 8);
    putLE(file, 2, 4);
    file.push_back(1);
    file.push_back(2);
    file.insert(file.end(), fileProps.begin(), fileProps.end());
    file.insert(file.end(), stream.begin(), stream.end());
    guid(file, kAsfDataGuid);
    putLE(file, 0, 8);
    file.resize(file.size() + 16, 0);
    putLE(file, 1, 8);
    file.push_back(1);
    file.push_back(1);
    // No error correction or length fields; 32-bit object number and
    // offset, 8 replicated bytes.
    Bytes packet = {0x00, 0x3D};
    putLE(packet, 0, 6);
    packet.push_back(0x82);
    putLE(packet, 0, 8);
    packet.push_back(8);
    putLE(packet, 0, 8);
    packet.resize(packet.size() + 100, 0x5A);
    file.insert(file.end(), packet.begin(), packet.end());

    MediaTools::TempDir dir;
    const std::string path = dir.file("long.asf");
    ASSERT_TRUE(writeBytes(path, file));
    CASFFile asf;
    IndexRecorder rec;
    EXPECT_EQ(indexFile(asf, path, rec), 0);
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].info.frametype, 2);
    EXPECT_GT(rec.frames[0].info.framedatalen, CStreamParseBase::kMaxPendingFrame);
    EXPECT_TRUE(rec.frames[0].body.empty());
    IndexedFrame again;
    EXPECT_EQ(readBack(asf, 0, again), 13);
}

} // namespace vl_test_AsfFileTest
