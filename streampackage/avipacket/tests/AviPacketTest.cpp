// The AVI writer's layout, read back by a RIFF walker of the test's own: the
// empty file, chunks with their padding and both indexes, the frames it drops
// or refuses, the header list's values, and the OpenDML chain of RIFF lists
// with its standard and super indexes past a (small) RIFF limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "streampackage/avipacket/AviHeaderList.h"
#include "streampackage/avipacket/AviPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/tool/Package.h"

namespace vl_test_AviPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

std::string fourccAt(const Bytes& b, size_t at)
{
    return std::string(reinterpret_cast<const char*>(&b.at(at)), 4);
}

struct Chunk {
    std::string id;
    size_t offset = 0;  // of the chunk header
    uint32_t size = 0;
    std::string form;   // list type of a RIFF or LIST
};

// The chunks between `begin` and `end`, each padded to an even size.
std::vector<Chunk> chunks(const Bytes& b, size_t begin, size_t end)
{
    std::vector<Chunk> out;
    size_t p = begin;
    while (p + 8 <= end) {
        Chunk c;
        c.id = fourccAt(b, p);
        c.offset = p;
        c.size = le32(b, p + 4);
        if (c.id == "RIFF" || c.id == "LIST") {
            c.form = fourccAt(b, p + 8);
        }
        out.push_back(c);
        p += 8 + size_t(c.size) + (c.size & 1);
    }
    EXPECT_EQ(p, end) << "chunks overrun their list";
    return out;
}

// The chunks of the movie list of the RIFF list at `riff`.
std::vector<Chunk> movieChunks(const Bytes& b, const Chunk& riff)
{
    for (const Chunk& c : chunks(b, riff.offset + 12, riff.offset + 8 + riff.size)) {
        if (c.form == "movi") {
            return chunks(b, c.offset + 12, c.offset + 8 + c.size);
        }
    }
    ADD_FAILURE() << "no movie list in the RIFF list at " << riff.offset;
    return {};
}

struct Writer {
    explicit Writer(uint64_t limit = CAviPacket::kRiffLimit) : avi(CAviPacket::kTypeCode, nullptr, limit)
    {
        out.attach(avi);
        avi.Init();
        EXPECT_EQ(avi.PackageBegin(nullptr, nullptr), kSGOk);
    }
    int video(Bytes& data, int32_t subType, int32_t encodeType = 4)
    {
        SGFrameInfo d = videoFrame(data, encodeType, subType, 0);
        return avi.InputData(&d);
    }
    int audio(Bytes& data, int32_t encodeType = 26)
    {
        SGFrameInfo d = audioFrame(data, encodeType, 48000, 0);
        return avi.InputData(&d);
    }
    const Bytes& finish()
    {
        EXPECT_EQ(avi.PackageEnd(nullptr, nullptr), kSGOk);
        return out.file;
    }
    CAviPacket avi;
    Output out;
};

// Offsets of the parts of the header list, as the walker finds them.
struct HeaderList {
    size_t avih = 0;
    std::vector<Chunk> streamLists;
    size_t junkSize = 0;
    size_t odml = 0;
};

HeaderList headerList(const Bytes& b)
{
    HeaderList h;
    EXPECT_EQ(fourccAt(b, 12), "LIST");
    EXPECT_EQ(le32(b, 16), 4096u);
    EXPECT_EQ(fourccAt(b, 20), "hdrl");
    for (const Chunk& c : chunks(b, 24, 4116)) {
        if (c.id == "avih") {
            h.avih = c.offset + 8;
        } else if (c.form == "strl") {
            h.streamLists.push_back(c);
        } else if (c.form == "odml") {
            h.odml = c.offset;
        } else if (c.id == "JUNK") {
            h.junkSize = c.size;
        } else {
            ADD_FAILURE() << "unexpected chunk " << c.id << " in the header list";
        }
    }
    return h;
}

// Chunk `id` of a stream list.
size_t streamChunk(const Bytes& b, const Chunk& strl, const std::string& id)
{
    for (const Chunk& c : chunks(b, strl.offset + 12, strl.offset + 8 + strl.size)) {
        if (c.id == id || (id == "indx" && c.id == "JUNK")) {
            return c.offset;
        }
    }
    ADD_FAILURE() << "no " << id << " in the stream list";
    return 0;
}

}  // namespace

TEST(AviPacket, EmptyFileHoldsTheHeaderListAndAnEmptyIndex)
{
    Writer w;
    const Bytes& f = w.finish();
    ASSERT_EQ(f.size(), 4136u);
    EXPECT_EQ(fourccAt(f, 0), "RIFF");
    EXPECT_EQ(le32(f, 4), 4128u);
    EXPECT_EQ(fourccAt(f, 8), "AVI ");
    const HeaderList h = headerList(f);
    EXPECT_EQ(h.avih, 32u);
    EXPECT_EQ(le32(f, h.avih + 12), 0x810u);  // flags
    EXPECT_EQ(le32(f, h.avih + 24), 0u);      // streams
    EXPECT_TRUE(h.streamLists.empty());
    EXPECT_EQ(h.junkSize, 4020u);
    EXPECT_EQ(fourccAt(f, 4116), "LIST");
    EXPECT_EQ(le32(f, 4120), 4u);
    EXPECT_EQ(fourccAt(f, 4124), "movi");
    EXPECT_EQ(fourccAt(f, 4128), "idx1");
    EXPECT_EQ(le32(f, 4132), 0u);
}

TEST(AviPacket, ChunksIndexesAndTheFramesItDrops)
{
    Writer w;
    Bytes early = adtsFrame(100);
    EXPECT_EQ(w.audio(early), kSGOk);  // before the video stream: dropped
    Bytes p(50, 1);
    EXPECT_EQ(w.video(p, 1), kSGOk);   // before the first key frame: dropped
    Bytes key(1001, 2);
    EXPECT_EQ(w.video(key, 0), kSGOk);
    Bytes delta(10, 3);
    EXPECT_EQ(w.video(delta, 1), kSGOk);
    Bytes b(6, 4);
    EXPECT_EQ(w.video(b, 2), kSGOk);
    Bytes notAdts(40, 5);
    EXPECT_EQ(w.audio(notAdts), kSGOk);  // cannot set AAC up: dropped
    Bytes tiny = {0xFF, 0xF1, 0x4C, 0x40, 0};
    EXPECT_EQ(w.audio(tiny), kSGBadFrame);
    Bytes aac = adtsFrame(371);
    EXPECT_EQ(w.audio(aac), kSGOk);
    Bytes data(8, 6);
    SGFrameInfo d = videoFrame(data, 4, 0, 0);
    d.frame_type = 3;
    EXPECT_EQ(w.avi.InputData(&d), kSGRefused);
    d.frame_type = 1;
    d.frame_pointer = nullptr;
    EXPECT_EQ(w.avi.InputData(&d), kSGBadFrame);

    const Bytes& f = w.finish();
    const std::vector<Chunk> riffs = chunks(f, 0, f.size());
    ASSERT_EQ(riffs.size(), 1u);
    EXPECT_EQ(riffs[0].size, f.size() - 8);
    const std::vector<Chunk> movie = movieChunks(f, riffs[0]);
    struct Expected {
        const char* id;
        uint32_t size;
        uint32_t flags;
        uint8_t first;  // first data byte
    } const expected[] = {{"00dc", 1001, 0x10, 2}, {"00dc", 10, 0, 3}, {"00dc", 6, 0, 4}, {"01wb", 364, 0x10, 0x21}};
    ASSERT_EQ(movie.size(), std::size(expected));
    EXPECT_EQ(movie[0].offset, 4128u);
    EXPECT_EQ(movie[1].offset, 4128u + 8 + 1002);  // padded to an even size
    EXPECT_EQ(f[4128 + 8 + 1001], 0);

    // "idx1" follows the movie list, one entry per chunk, offsets from "movi".
    const size_t idx1 = movie.back().offset + 8 + 364;
    ASSERT_EQ(fourccAt(f, idx1), "idx1");
    ASSERT_EQ(le32(f, idx1 + 4), 16u * std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(movie[k].id, expected[k].id);
        EXPECT_EQ(movie[k].size, expected[k].size);
        EXPECT_EQ(f[movie[k].offset + 8], expected[k].first);
        const size_t e = idx1 + 8 + 16 * k;
        EXPECT_EQ(fourccAt(f, e), expected[k].id);
        EXPECT_EQ(le32(f, e + 4), expected[k].flags);
        EXPECT_EQ(le32(f, e + 8), movie[k].offset - 4124);
        EXPECT_EQ(le32(f, e + 12), expected[k].size);
    }
    EXPECT_EQ(idx1 + 8 + 64, f.size());  // below the limit: no standard indexes

    const HeaderList h = headerList(f);
    EXPECT_EQ(le32(f, h.avih), 40000u);      // microseconds per frame
    EXPECT_EQ(le32(f, h.avih + 16), 3u);     // total frames
    EXPECT_EQ(le32(f, h.avih + 24), 2u);     // streams
    EXPECT_EQ(le32(f, h.avih + 28), 1001u);  // suggested buffer
    EXPECT_EQ(le32(f, h.avih + 32), 352u);
    EXPECT_EQ(le32(f, h.avih + 36), 288u);
    ASSERT_EQ(h.streamLists.size(), 2u);
    EXPECT_EQ(h.junkSize, 4020u - 1156 - 1136);
    EXPECT_EQ(h.odml, 0u);

    const size_t vh = streamChunk(f, h.streamLists[0], "strh") + 8;
    EXPECT_EQ(fourccAt(f, vh), "vids");
    EXPECT_EQ(fourccAt(f, vh + 4), "H264");
    EXPECT_EQ(le32(f, vh + 20), 1u);   // scale
    EXPECT_EQ(le32(f, vh + 24), 25u);  // rate
    EXPECT_EQ(le32(f, vh + 32), 3u);   // length
    EXPECT_EQ(le32(f, vh + 36), 1001u);
    const size_t vf = streamChunk(f, h.streamLists[0], "strf") + 8;
    EXPECT_EQ(fourccAt(f, vf + 16), "H264");
    EXPECT_EQ(le32(f, vf + 20), 352u * 288 * 3);
    const size_t vi = streamChunk(f, h.streamLists[0], "indx");
    EXPECT_EQ(fourccAt(f, vi), "JUNK");  // no super index entries yet
    EXPECT_EQ(le32(f, vi + 4), 1024u);
    EXPECT_EQ(fourccAt(f, vi + 16), "00dc");

    const size_t ah = streamChunk(f, h.streamLists[1], "strh") + 8;
    EXPECT_EQ(fourccAt(f, ah), "auds");
    EXPECT_EQ(le32(f, ah + 20), 1024u);
    EXPECT_EQ(le32(f, ah + 24), 48000u);
    EXPECT_EQ(le32(f, ah + 32), 1u);
    EXPECT_EQ(le32(f, ah + 36), 364u);
    EXPECT_EQ(le32(f, ah + 44), 0u);  // sample size
    const size_t af = streamChunk(f, h.streamLists[1], "strf");
    EXPECT_EQ(le32(f, af + 4), 20u);
    EXPECT_EQ(le16(f, af + 8), 0xFF);
    EXPECT_EQ(le16(f, af + 24), 2u);
    EXPECT_EQ(f[af + 26], 0x11);  // AAC LC, 48 kHz, mono
    EXPECT_EQ(f[af + 27], 0x88);
}

TEST(AviPacket, OpenDmlChainPastTheRiffLimit)
{
    Writer w(8192);
    int videoFrames = 0;
    for (int k = 0; k < 12; ++k) {
        Bytes v(3000 + k, uint8_t(k));
        ASSERT_EQ(w.video(v, k % 4 == 0 ? 0 : k % 4 == 2 ? 2 : 1), kSGOk);  // I, P, B, P
        ++videoFrames;
        Bytes a = adtsFrame(200);
        ASSERT_EQ(w.audio(a), kSGOk);
    }
    const Bytes& f = w.finish();
    const std::vector<Chunk> riffs = chunks(f, 0, f.size());
    ASSERT_GE(riffs.size(), 3u);

    // Each list's standard indexes point at its own chunks; the super
    // indexes list every standard index.
    std::vector<Chunk> indexes[2];
    int indexed = 0;
    for (size_t r = 0; r < riffs.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(riffs[r].id, "RIFF");
        EXPECT_EQ(riffs[r].form, r == 0 ? "AVI " : "AVIX");
        const std::vector<Chunk> movie = movieChunks(f, riffs[r]);
        ASSERT_GE(movie.size(), 2u);
        const Chunk& ix00 = movie[movie.size() - 2];
        const Chunk& ix01 = movie.back();
        ASSERT_EQ(ix00.id, "ix00");
        ASSERT_EQ(ix01.id, "ix01");
        for (const Chunk& ix : {ix00, ix01}) {
            indexes[ix.id == "ix01"].push_back(ix);
            const size_t entries = le32(f, ix.offset + 12);
            const uint64_t base = le64(f, ix.offset + 20);
            EXPECT_EQ(fourccAt(f, size_t(base)), "movi");
            EXPECT_EQ(ix.size, 24 + 8 * entries);
            for (size_t e = 0; e < entries; ++e) {
                const uint32_t offset = le32(f, ix.offset + 32 + 8 * e);
                const uint32_t size = le32(f, ix.offset + 36 + 8 * e) & 0x7FFFFFFF;
                const size_t data = size_t(base) + offset;
                EXPECT_EQ(fourccAt(f, data - 8), ix.id == "ix00" ? "00dc" : "01wb");
                EXPECT_EQ(le32(f, data - 4), size);
                if (ix.id == "ix00") {
                    // Only key frames lack the delta bit: B frames are no seek targets.
                    EXPECT_EQ(le32(f, ix.offset + 36 + 8 * e) >> 31, f[data] % 4 == 0 ? 0u : 1u);
                    ++indexed;
                }
            }
        }
    }
    EXPECT_EQ(indexed, videoFrames);

    const HeaderList h = headerList(f);
    ASSERT_EQ(h.streamLists.size(), 2u);
    EXPECT_EQ(h.junkSize, 1460u);
    ASSERT_NE(h.odml, 0u);
    EXPECT_EQ(le32(f, h.odml + 20), uint32_t(videoFrames));
    for (size_t s = 0; s < 2; ++s) {
        const size_t indx = streamChunk(f, h.streamLists[s], "indx");
        ASSERT_EQ(fourccAt(f, indx), "indx");
        EXPECT_EQ(le32(f, indx + 4), 1024u);
        EXPECT_EQ(f[indx + 8], 4);   // longs per entry
        EXPECT_EQ(f[indx + 11], 0);  // index of indexes
        ASSERT_EQ(le32(f, indx + 12), indexes[s].size());
        for (size_t e = 0; e < indexes[s].size(); ++e) {
            const size_t entry = indx + 32 + 16 * e;
            EXPECT_EQ(le64(f, entry), indexes[s][e].offset);
            EXPECT_EQ(le32(f, entry + 8), indexes[s][e].size + 8);
            EXPECT_EQ(le32(f, entry + 12), le32(f, indexes[s][e].offset + 12));
        }
    }
}

TEST(AviPacket, SuperIndexKeepsSixtyTwoEntriesAndLogsTheRest)
{
    LogCapture log;
    Writer w(64);  // every frame ends its RIFF list
    for (int k = 0; k < 64; ++k) {
        Bytes v(100, uint8_t(k));
        ASSERT_EQ(w.video(v, 0), kSGOk);
    }
    const Bytes& f = w.finish();
    EXPECT_TRUE(log.contains("Super index 00dc is full"));
    // The frame that ends a list opens the next one, which stays empty here.
    EXPECT_EQ(chunks(f, 0, f.size()).size(), 65u);
    const HeaderList h = headerList(f);
    ASSERT_EQ(h.streamLists.size(), 1u);
    const size_t indx = streamChunk(f, h.streamLists[0], "indx");
    EXPECT_EQ(le32(f, indx + 12), 62u);
    EXPECT_EQ(fourccAt(f, size_t(le64(f, indx + 32 + 16 * 61))), "ix00");
    EXPECT_EQ(h.junkSize, 4020u - 1156 - 268);
}

TEST(AviHeaderList, MaxBytesPerSecondIsComputedWideAndClamped)
{
    struct Case {
        int32_t frameSize;
        int frames;
        int32_t rate;
        uint32_t expected;
    } const cases[] = {
        {100000000, 2, 25, 2500000000u},  // the product passes 2^32, the result does not
        {0x7FFFFFFF, 1, 25, 0xFFFFFFFFu},
        {1000, 4, 0, 0},
    };
    for (const Case& c : cases) {
        AviHeaderList list;
        list.SetupVideo(4, 352, 288, c.rate);
        uint8_t byte = 0;
        SGFrameInfo d{};
        d.frame_pointer = &byte;
        d.frame_size = c.frameSize;
        d.frame_type = 1;
        for (int k = 0; k < c.frames; ++k) {
            list.UpdateStatistics(d);
        }
        EXPECT_EQ(list.MaxBytesPerSecond(), c.expected) << c.frameSize;
    }
}

} // namespace vl_test_AviPacketTest
