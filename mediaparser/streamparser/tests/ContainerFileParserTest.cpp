// The "FileParser" over MP4, MOV, FLV, IFV and MKV files: the type's name and
// detection ("UNKNOWN") give the same index, frames read back by number as
// indexed, also from another thread while indexing goes on; over an AVI
// with AAC sound, the bodies the reader rebuilds reach the client.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/fileanalzyer/tests/IfvBuilder.h"
#include "mediaparser/streamparser/IFileParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamparser/tests/IndexCollector.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "mediaparser/tests/FrameBodyCheck.h"
#include "tests/support/MediaTools.h"

namespace vl_test_ContainerFileParserTest {
namespace {

using namespace Zolva;
using FileParserTest::Bytes;
using FileParserTest::Collector;
using StreamParser::FrameInfoMap;
using StreamParser::IFileParser;
using StreamParser::IStreamParserData;
using TestSupport::waitFor;

struct Container {
    const char* typeName;
    std::string path;
};

Component::TComPtr<IFileParser> parserFor(const char* type)
{
    return Component::createComponentObject<IFileParser>(std::string(type), Component::localClassId,
                                                         Component::emptyServerInfo);
}

Bytes frameBytes(IFileParser& parser, int64_t number, FrameInfoMap* out = nullptr)
{
    FrameInfoMap m{{"fileindex", number}};
    Memory::TSharedPtr<IStreamParserData> data;
    if (!parser.getFrame(m, data) || !data)
        return Bytes();
    if (out)
        *out = m;
    return Bytes(data->getData(), data->getData() + data->getLength());
}

class ContainerFileParser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
        Component::initComponentFramework();
        StreamParser::registerStreamParser();
    }
    void SetUp() override
    {
        if (!MediaTools::haveTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg not installed";
        const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 ";
        const std::string h264 = "-c:v libx264 -g 25 -bf 0 ";
        m_files = {{"MP4", m_dir.file("a.mp4")}, {"MOV", m_dir.file("a.mov")}, {"FLV", m_dir.file("a.flv")},
                   {"IFV", m_dir.file("a.ifv")}, {"MKV", m_dir.file("a.mkv")}};
        ASSERT_TRUE(FileTest::ffmpeg(av + h264 + "-c:a aac", m_files[0].path));
        ASSERT_TRUE(FileTest::ffmpeg(av + "-c:v mjpeg -c:a libmp3lame", m_files[1].path));
        ASSERT_TRUE(FileTest::ffmpeg(av + h264 + "-c:a aac", m_files[2].path));
        ASSERT_TRUE(FileTest::writeBytes(m_files[3].path, IfvTest::buildIfv(IfvTest::makePictures()).bytes));
        ASSERT_TRUE(FileTest::ffmpeg(av + h264 + "-c:a aac", m_files[4].path));
    }

    MediaTools::TempDir m_dir;
    std::vector<Container> m_files;
};

TEST_F(ContainerFileParser, TheTypeNameAndDetectionGiveTheSameIndex)
{
    for (const Container& c : m_files) {
        SCOPED_TRACE(c.typeName);
        Collector named;
        Collector detected;
        Component::TComPtr<IFileParser> byName = parserFor(c.typeName);
        Component::TComPtr<IFileParser> byDetection = parserFor("UNKNOWN");
        ASSERT_TRUE(byName && byDetection);
        ASSERT_TRUE(byName->open(c.path.c_str()));
        ASSERT_TRUE(byDetection->open(c.path.c_str()));
        ASSERT_TRUE(byName->buildIndex(named.procedure()));
        ASSERT_TRUE(byDetection->buildIndex(detected.procedure()));
        ASSERT_TRUE(waitFor([&] { return named.done() && detected.done(); }, std::chrono::seconds(120)));
        ASSERT_GE(named.frames.size(), 50u);
        ASSERT_EQ(named.frames.size(), detected.frames.size());
        for (size_t k = 0; k < named.frames.size(); ++k) {
            SCOPED_TRACE(k);
            FrameInfoMap& a = named.frames[k].map;
            FrameInfoMap& b = detected.frames[k].map;
            for (const char* key : {"fileindex", "fileoffset", "frametype", "framesubtype", "framedatalen",
                                    "timestamp", "encodetype"})
                EXPECT_EQ(a[key], b[key]) << key;
            EXPECT_TRUE(named.frames[k].bytes == detected.frames[k].bytes);
            if (k % 7 == 0) {
                FrameInfoMap read;
                EXPECT_TRUE(frameBytes(*byName.get(), int64_t(k), &read) == named.frames[k].bytes);
                EXPECT_EQ(read["fileoffset"], a["fileoffset"]);
            }
        }
        EXPECT_EQ(named.finals[0].map["framecount"], detected.finals[0].map["framecount"]);
        EXPECT_GT(named.finals[0].map["framecount"], 0);
        EXPECT_TRUE(frameBytes(*byName.get(), int64_t(named.frames.size())).empty());
    }
}

TEST_F(ContainerFileParser, FramesAreReadFromAnotherThreadWhileIndexing)
{
    for (const Container& c : m_files) {
        SCOPED_TRACE(c.typeName);
        Component::TComPtr<IFileParser> parser = parserFor(c.typeName);
        ASSERT_TRUE(parser->open(c.path.c_str()));
        std::atomic<size_t> fetched{0};
        std::atomic<size_t> whileIndexing{0};
        std::atomic<bool> readerDone{false};
        Collector index;
        // The indexing thread lets the reader come near before it goes on.
        index.gate = [&](size_t n) {
            if (n >= 20)
                waitFor([&] { return readerDone.load() || fetched.load() + 10 >= n; }, std::chrono::seconds(60));
        };
        ASSERT_TRUE(parser->buildIndex(index.procedure()));
        std::vector<Bytes> read;
        std::thread reader([&] {
            for (size_t k = 0;; ++k) {
                if (!waitFor([&] { return index.size() > k || index.done(); }, std::chrono::seconds(60)) ||
                    index.size() <= k)
                    break;
                const bool indexing = !index.done();
                read.push_back(frameBytes(*parser.get(), int64_t(k)));
                fetched.fetch_add(1);
                if (indexing)
                    whileIndexing.fetch_add(1);
            }
            readerDone.store(true);
        });
        reader.join();
        ASSERT_TRUE(waitFor([&] { return index.done(); }, std::chrono::seconds(120)));
        ASSERT_EQ(read.size(), index.frames.size());
        EXPECT_GE(whileIndexing.load(), 20u);
        for (size_t k = 0; k < read.size(); ++k)
            ASSERT_TRUE(read[k] == index.frames[k].bytes) << k;
        EXPECT_TRUE(parser->close());
    }
}

// The ADTS frames of a stream ffmpeg copied AAC into, one by one.
std::vector<Bytes> adtsFrames(const Bytes& s)
{
    std::vector<Bytes> out;
    for (size_t at = 0; at + 7 <= s.size();) {
        const size_t n = (size_t(s[at + 3] & 0x03) << 11) | (size_t(s[at + 4]) << 3) | (s[at + 5] >> 5);
        if (s[at] != 0xFF || (s[at + 1] & 0xF0) != 0xF0 || n < 7 || at + n > s.size())
            break;
        out.emplace_back(s.begin() + at, s.begin() + at + n);
        at += n;
    }
    return out;
}

// An AVI with AAC sound: the reader rebuilds each AAC body as an ADTS frame
// in a block of its own. Wherever a client gets the frame (the index, a
// read by the map it was given, the "StreamParser" on the same bytes), the
// bytes are the chunk as stored and its map finds the body right behind
// them ("headerlen" is the chunk's length): ffmpeg's ADTS frame, which stays
// with the data object for as long as the client holds it, also after the
// parser is closed. A picture's body is the chunk's payload behind its
// 8-byte header.
TEST(ContainerFileParserAvi, AacBodiesAreFfmpegsAdtsFramesWhereTheMapPutsThem)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    MediaTools::TempDir dir;
    const std::string avi = dir.file("a.avi");
    ASSERT_TRUE(FileTest::ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                 "-t 4 -c:v libx264 -g 25 -bf 0 -c:a aac",
                                 avi));
    const std::string adts = dir.file("a.aac");
    ASSERT_TRUE(FileTest::ffmpeg("-i '" + avi + "' -vn -c:a copy -f adts", adts));
    const std::vector<Bytes> aacFrames = adtsFrames(MediaTools::readFile(adts));
    ASSERT_GE(aacFrames.size(), 180u);
    const Bytes file = MediaTools::readFile(avi);
    std::map<int64_t, MediaTools::StreamPacket> packetAt;
    for (const MediaTools::StreamPacket& p : MediaTools::probeAllPackets(avi, ""))
        packetAt[p.pos - 8] = p; // ffprobe's position is the payload's

    Component::TComPtr<IFileParser> parser = parserFor("AVI");
    ASSERT_TRUE(parser && parser->open(avi.c_str()));
    Collector index;
    ASSERT_TRUE(parser->buildIndex(index.procedure()));
    ASSERT_TRUE(waitFor([&] { return index.done(); }, std::chrono::seconds(120)));
    ASSERT_GE(index.frames.size(), 100u + aacFrames.size());

    struct Held {
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> data;
        Bytes body;
    };
    std::vector<Held> held;
    size_t audio = 0;
    for (size_t k = 0; k < index.frames.size(); ++k) {
        SCOPED_TRACE(k);
        const FrameInfoMap& reported = index.frames[k].map;
        Held h{reported, {}, {}};
        ASSERT_TRUE(parser->getFrame(h.map, h.data));
        ASSERT_TRUE(h.data && h.data->getData());
        const Bytes bytes(h.data->getData(), h.data->getData() + h.data->getLength());
        EXPECT_TRUE(bytes == index.frames[k].bytes);
        ASSERT_TRUE(FrameBodyCheck::readBody(h.map, h.data.get(), h.body));
        EXPECT_TRUE(h.body == index.frames[k].body);
        // The file group grows while indexing goes on; the frame's own keys
        // stay.
        const std::set<std::string> fileKeys = {"process",    "filelength", "fileduration",  "createtime",
                                                "framecount", "videocount", "audiocount",    "keyframecount",
                                                "maxframesize"};
        for (const auto& kv : reported) {
            if (!fileKeys.count(kv.first)) {
                EXPECT_EQ(h.map[kv.first], kv.second) << kv.first;
            }
        }

        const int64_t offset = reported.at("fileoffset");
        ASSERT_TRUE(packetAt.count(offset)) << offset;
        const MediaTools::StreamPacket& p = packetAt[offset];
        ASSERT_EQ(int64_t(bytes.size()), p.size + 8);
        EXPECT_TRUE(Bytes(bytes.begin() + 8, bytes.end()) ==
                    Bytes(file.begin() + offset + 8, file.begin() + offset + 8 + p.size));
        const bool aac = reported.at("frametype") == StreamParser::kMapFrameAudio;
        EXPECT_EQ(aac, p.kind == 'a');
        if (aac) {
            ASSERT_LT(audio, aacFrames.size());
            EXPECT_EQ(h.map["headerlen"], p.size + 8);
            EXPECT_TRUE(h.body == aacFrames[audio]) << "AAC frame " << audio;
            ++audio;
        } else {
            EXPECT_EQ(h.map["headerlen"], 8);
            EXPECT_TRUE(h.body == Bytes(bytes.begin() + 8, bytes.end()));
        }
        held.push_back(std::move(h));
    }
    EXPECT_EQ(audio, aacFrames.size());
    // Another read and the end of the run take nothing the client holds.
    EXPECT_TRUE(parser->close());
    parser = Component::TComPtr<IFileParser>();
    for (size_t k = 0; k < held.size(); ++k) {
        Bytes again;
        ASSERT_TRUE(FrameBodyCheck::readBody(held[k].map, held[k].data.get(), again)) << k;
        EXPECT_TRUE(again == held[k].body) << k;
    }

    // The stream parser on the same bytes: the same bodies.
    size_t streamAudio = 0;
    for (const ReaderTest::ParsedFrame& f : ReaderTest::parseWithComponent("AVI", file, 1400)) {
        if (f.map.at("frametype") != StreamParser::kMapFrameAudio)
            continue;
        ASSERT_LT(streamAudio, aacFrames.size());
        EXPECT_EQ(f.map.at("headerlen"), int64_t(f.bytes.size())) << streamAudio;
        EXPECT_TRUE(f.body == aacFrames[streamAudio]) << "AAC frame " << streamAudio;
        ++streamAudio;
    }
    EXPECT_EQ(streamAudio, aacFrames.size());
}

} // namespace
} // namespace vl_test_ContainerFileParserTest
