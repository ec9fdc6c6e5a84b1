// The transport-stream reader with our own TS writer and with hand-built
// packets: the writer's frames come back byte for byte, tables that claim
// more than their packet holds are read as far as the packet goes, a PID
// whose stream type changes switches its parser, PTS distances give the
// rate, and a channel that never sees a picture stays bounded.
#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tsstream/TSStream.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_TSStreamTest {

using namespace Zolva::StreamParser;
using ContainerCheck::framesOfType;
using PsBuilder::Bytes;
using ReaderTest::Driver;

namespace {

// Packets of one PID from a payload unit (a PES packet, or a pointer field
// and a section); the last packet is filled by adaptation stuffing.
class TsWriter {
public:
    void unit(uint16_t pid, const Bytes& data)
    {
        size_t off = 0;
        bool first = true;
        do {
            const size_t room = 184;
            const size_t n = std::min(room, data.size() - off);
            Bytes p = {0x47, uint8_t((first ? 0x40 : 0) | pid >> 8), uint8_t(pid), 0};
            uint8_t& counter = m_counters[pid];
            if (n < room) {
                p[3] = uint8_t(0x30 | (counter++ & 0xF));
                const size_t stuffing = room - n - 1;
                p.push_back(uint8_t(stuffing));
                if (stuffing > 0) {
                    p.push_back(0);
                    p.insert(p.end(), stuffing - 1, 0xFF);
                }
            } else {
                p[3] = uint8_t(0x10 | (counter++ & 0xF));
            }
            p.insert(p.end(), data.begin() + off, data.begin() + off + n);
            stream.insert(stream.end(), p.begin(), p.end());
            off += n;
            first = false;
        } while (off < data.size());
    }
    void section(uint16_t pid, const Bytes& section)
    {
        Bytes b = {0};
        b.insert(b.end(), section.begin(), section.end());
        unit(pid, b);
    }
    Bytes stream;

private:
    std::map<uint16_t, uint8_t> m_counters;
};

Bytes pat(uint16_t program, uint16_t pmtPid)
{
    return {0x00, 0xB0, 13, 0, 1, 0xC1, 0, 0, uint8_t(program >> 8), uint8_t(program), uint8_t(0xE0 | pmtPid >> 8),
            uint8_t(pmtPid), 0, 0, 0, 0};
}

// A map of (stream_type, PID) entries; `claimed` replaces the section
// length when not 0.
Bytes pmt(uint16_t program, const std::vector<std::pair<uint8_t, uint16_t>>& entries, int claimed = 0)
{
    Bytes es;
    for (const auto& e : entries)
        PsBuilder::append(es, {e.first, uint8_t(0xE0 | e.second >> 8), uint8_t(e.second), 0xF0, 0});
    const int length = claimed ? claimed : int(9 + es.size() + 4);
    Bytes b = {0x02, uint8_t(0xB0 | length >> 8), uint8_t(length), uint8_t(program >> 8), uint8_t(program), 0xC1,
               0, 0, 0xE1, 0x00, 0xF0, 0};
    PsBuilder::append(b, es);
    PsBuilder::append(b, {0, 0, 0, 0});
    return b;
}

Bytes pes(uint8_t id, uint64_t pts, const Bytes& payload)
{
    Bytes b = PsBuilder::timedPes(id, pts, payload);
    if (payload.size() > 60000)
        b[4] = b[5] = 0; // unbounded, as video PES packets may be
    return b;
}

std::vector<Bytes> esFrames(const std::string& dir, const char* codec, const char* format, bool hevc, int gop)
{
    const std::string path = dir + "/es." + format;
    EXPECT_TRUE(ContainerCheck::makeStream(std::string("-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 6 -c:v ") +
                                               codec + " -g " + std::to_string(gop) + " -bf 0 -f " + format,
                                           path));
    const Bytes data = MediaTools::readFile(path);
    std::vector<Bytes> out;
    for (const MediaTools::Unit& u : MediaTools::splitAnnexB(data, hevc))
        out.emplace_back(data.begin() + u.offset, data.begin() + u.offset + u.length);
    return out;
}

std::unique_ptr<Driver> readAll(const Bytes& stream, size_t piece = 1000)
{
    auto driver = std::make_unique<Driver>(new CTSStream());
    driver->feedAll(stream, piece);
    driver->flush();
    return driver;
}

} // namespace

TEST(TSStream, OwnWriterGivesItsFramesBack)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const auto video = WriterTest::h264Frames(dir.path(), 31);
    const auto audio = WriterTest::aacFrames(dir.path(), 1.2);
    const Bytes stream = WriterTest::packStream("TS", video, audio);
    auto driver = readAll(stream, 188 * 7 + 5);
    const auto v = framesOfType(*driver, 1);
    const auto a = framesOfType(*driver, 2);
    ASSERT_EQ(v.size(), video.size());
    ASSERT_EQ(a.size(), audio.size());
    // The writer puts an access unit delimiter in front of every picture.
    const Bytes delimiter = {0, 0, 0, 1, 0x09, 0xF0};
    for (size_t k = 0; k < v.size(); ++k) {
        Bytes expected = delimiter;
        PsBuilder::append(expected, video[k].bytes);
        EXPECT_TRUE(v[k]->body == expected) << k;
        EXPECT_EQ(v[k]->info.frameseq, int(k + 1));
        if (k > 0) {
            EXPECT_EQ(v[k]->info.timestamp - v[k - 1]->info.timestamp, 40) << k;
        }
    }
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_EQ(a[k]->body, audio[k].bytes) << k;
    EXPECT_EQ(v[0]->info.framesubtype, 0);
    EXPECT_EQ(v[0]->info.width, 320);
    // The last frame comes at the end of input with the rate of its PTS
    // distance (3600 ticks).
    EXPECT_EQ(v.back()->info.rate, 25);
}

TEST(TSStream, TablesAndStreamTypeChanges)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const auto avc = esFrames(dir.path(), "libx264", "h264", false, 25);
    // Key frames only, so that the last one shows its own rate.
    const auto hevc = esFrames(dir.path(), "libx265 -x265-params log-level=error", "hevc", true, 1);
    ASSERT_EQ(avc.size(), 6u);
    ASSERT_EQ(hevc.size(), 6u);
    WriterTest::LogCapture log;
    TsWriter w;
    w.section(0, pat(1, 0x100));
    // The map claims far more than its packet holds: its entries are read
    // as far as the packet goes.
    w.section(0x100, pmt(1, {{0x1B, 0x101}, {0x0F, 0x102}}, 1000));
    uint64_t pts = 90000;
    for (size_t k = 0; k < 3; ++k, pts += 3000)
        w.unit(0x101, pes(0xE0, pts, avc[k]));
    w.section(0x100, pmt(1, {{0x24, 0x101}}));
    for (size_t k = 0; k < 4; ++k, pts += 3000)
        w.unit(0x101, pes(0xE0, pts, hevc[k]));
    auto exact = PsBuilder::exactCopy(w.stream.data(), w.stream.size());
    Driver driver(new CTSStream());
    driver.feed(exact.get(), w.stream.size());
    driver.flush();
    const auto v = framesOfType(driver, 1);
    // The third H.264 frame is dropped with the change; the H.265 frames
    // follow, the last one at the end of input.
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < v.size(); ++k) {
        EXPECT_EQ(v[k]->body, k < 2 ? avc[k] : hevc[k - 2]) << k;
        EXPECT_EQ(v[k]->info.encodetype, k < 2 ? 4 : 12) << k;
    }
    EXPECT_TRUE(log.contains("Video EncodeType 4 changed to 12"));
    // 3000 ticks apart: the last frame, which comes at the end of input,
    // takes the rate of that distance (30) over the parameter sets' 25.
    EXPECT_EQ(v[4]->info.rate, 25);
    EXPECT_EQ(v.back()->info.rate, 30);
    EXPECT_EQ(v.back()->info.programcount, 1);
}

TEST(TSStream, MapsAndHeadersCutByTheirPacket)
{
    // A map whose lengths reach past its packet, a PES header longer than
    // its packet and a section start behind a full adaptation field: all
    // stay inside the 188 bytes (the sanitizer build checks the reads).
    TsWriter w;
    w.section(0, pat(1, 0x100));
    Bytes map = pmt(1, {{0x1B, 0x101}, {0x0F, 0x102}}, 0xFFF);
    map[10] = 0xFF; // program_info_length 0xFFF
    w.section(0x100, map);
    Bytes longHeader = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 0xF0};
    longHeader.resize(184, 0xFF);
    w.unit(0x101, longHeader);
    Bytes adaptation = {0x47, 0x40, 0x00, 0x30, 183};
    adaptation.resize(188, 0xFF);
    PsBuilder::append(w.stream, adaptation);
    for (size_t cut = 1; cut < w.stream.size(); cut += 61) {
        auto exact = PsBuilder::exactCopy(w.stream.data(), cut);
        Driver driver(new CTSStream());
        driver.feed(exact.get(), cut);
        driver.flush();
        EXPECT_TRUE(framesOfType(driver, 1).empty());
    }
}

TEST(TSStream, ChannelWithoutPicturesStaysBounded)
{
    WriterTest::LogCapture log(Zolva::Infra::printLevelError);
    TsWriter w;
    w.section(0, pat(1, 0x100));
    w.section(0x100, pmt(1, {{0x1B, 0x101}}));
    // SEI units only, PES after PES, more than the cap in all.
    Bytes sei = {0, 0, 0, 1, 0x06};
    sei.resize(60000, 0x33);
    const int count = CTsChnStream::kMaxCollected / 60000 + 2;
    for (int k = 0; k < count; ++k)
        w.unit(0x101, pes(0xE0, 90000 + 3600 * uint64_t(k), sei));
    Driver driver(new CTSStream());
    driver.feedAll(w.stream, 1 << 20);
    EXPECT_TRUE(driver.sink.frames.empty());
    EXPECT_TRUE(log.contains("collected"));
    EXPECT_TRUE(log.contains("without a frame, dropped."));
    // What is left comes out at the end of input, less than the cap.
    driver.flush();
    ASSERT_EQ(driver.sink.frames.size(), 1u);
    EXPECT_LT(driver.sink.frames[0].info.framedatalen, CTsChnStream::kMaxCollected);
}

TEST(TSStream, AllChannelsTogetherStayBounded)
{
    // Nine PIDs of SEI units, each below its own cap, more than the
    // stream's budget together.
    WriterTest::LogCapture log(Zolva::Infra::printLevelError);
    TsWriter w;
    w.section(0, pat(1, 0x100));
    std::vector<std::pair<uint8_t, uint16_t>> entries;
    for (uint16_t pid = 0x101; pid <= 0x109; ++pid)
        entries.push_back({0x1B, pid});
    w.section(0x100, pmt(1, entries));
    Bytes sei = {0, 0, 0, 1, 0x06};
    sei.resize(60000, 0x33);
    const int perPid = int(CTsChnStream::kMaxCollectedAll / 9 / 60000) + 2;
    ASSERT_LT(int64_t(perPid) * 60000, CTsChnStream::kMaxCollected);
    Driver driver(new CTSStream());
    for (int k = 0; k < perPid; ++k) {
        for (const auto& e : entries)
            w.unit(e.second, pes(0xE0, 90000 + 3600 * uint64_t(k), sei));
        driver.feed(w.stream.data(), w.stream.size());
        w.stream.clear();
    }
    EXPECT_TRUE(log.contains("without a frame, dropped."));
    driver.flush();
    int64_t held = 0;
    for (const auto& f : driver.sink.frames)
        held += f.info.framedatalen;
    EXPECT_LE(held, CTsChnStream::kMaxCollectedAll);
}

TEST(TSStream, EncodeTypesOfStreamTypes)
{
    const struct {
        uint8_t streamType;
        int result;
        int32_t frameType;
        int32_t encodeType;
    } cases[] = {{0x02, 0, 1, 9}, {0x03, 0, 2, 31}, {0x04, 0, 2, 31}, {0x0F, 0, 2, 26}, {0x10, 0, 1, 1},
                 {0x1B, 0, 1, 4}, {0x20, 0, 1, 4},  {0x21, 0, 1, 6},  {0x24, 0, 1, 12}, {0x90, 0, 2, 14},
                 {0x91, 0, 2, 22}, {0x92, 0, 2, 34}, {0x85, 0, 2, 0},  {0xFE, 0, 2, 0},  {0x06, 6, -1, -1},
                 {0x7F, 6, -1, -1}, {0xFF, 6, -1, -1}};
    for (const auto& c : cases) {
        int32_t frameType = -1, encodeType = -1;
        EXPECT_EQ(CTSStream::GetEncodeType(c.streamType, frameType, encodeType), c.result) << int(c.streamType);
        EXPECT_EQ(frameType, c.frameType) << int(c.streamType);
        EXPECT_EQ(encodeType, c.encodeType) << int(c.streamType);
    }
}

TEST(TSStream, AdtsSampleRateOfIndexNine)
{
    TsWriter w;
    w.section(0, pat(1, 0x100));
    w.section(0x100, pmt(1, {{0x0F, 0x102}}));
    const Bytes adts = {0xFF, 0xF1, 0x64, 0x80, 0x01, 0x3F, 0xFC, 1, 2};
    w.unit(0x102, pes(0xC0, 90000, adts));
    w.unit(0x102, pes(0xC0, 91920, adts));
    auto driver = readAll(w.stream);
    const auto a = framesOfType(*driver, 2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]->info.samplespersec, 12000);
    EXPECT_EQ(a[0]->info.channels, 2);
    EXPECT_EQ(a[0]->info.timestamp, 1000);
    EXPECT_EQ(a[1]->info.timestamp, 1021);
}

} // namespace vl_test_TSStreamTest
