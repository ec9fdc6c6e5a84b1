// The "FileParser" component over a real ZVAV recording: ffmpeg's H.264,
// cut into frames by "StreamParser" "H264" and written by "FilePackage"
// "DAV". Indexing with the type given and detected, frames read back during
// and after indexing, a refused second run, and the error answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/streamparser/IFileParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/streamparser/StreamTypeName.h"
#include "mediaparser/streamparser/tests/IndexCollector.h"
#include "tests/support/MediaTools.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/PackageModule.h"

namespace vl_test_FileParserTest {
namespace {

using namespace Zolva;
using Component::TComPtr;
using StreamParser::FrameInfoMap;
using StreamParser::IFileParser;
using StreamParser::IStreamParser;
using StreamParser::IStreamParserData;
using TestSupport::waitFor;
using Bytes = std::vector<uint8_t>;
using FileParserTest::Collector;

template <class I>
TComPtr<I> create(const char* type)
{
    return Component::createComponentObject<I>(std::string(type), Component::localClassId,
                                               Component::emptyServerInfo);
}

struct Recording {
    MediaTools::TempDir dir;
    Bytes h264;
    Bytes zvav;
    std::string zvavPath;
    size_t frames = 0;
    size_t keyFrames = 0;
    std::string failure;
};

// Made once per test program run (each test runs in a process of its own).
Recording* makeRecording()
{
    Recording* r = new Recording;
    const std::string in = r->dir.file("in.h264");
    int rc = -1;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -t 10 "
                           "-c:v libx264 -g 25 -bf 0 -threads 1 -f h264 '" + in + "' 2>&1",
                           &rc);
    if (rc != 0) {
        r->failure = "ffmpeg failed";
        return r;
    }
    r->h264 = MediaTools::readFile(in);
    for (const MediaTools::ProbeFrame& f : MediaTools::probeFrames(in)) {
        ++r->frames;
        r->keyFrames += f.key ? 1 : 0;
    }

    TComPtr<IStreamParser> parser = create<IStreamParser>("H264");
    TComPtr<StreamPackage::IFilePackage> packager = create<StreamPackage::IFilePackage>("DAV");
    r->zvavPath = r->dir.file("rec.dav");
    if (!parser || !packager || !packager->open(r->zvavPath.c_str())) {
        r->failure = "no parser or packager";
        return r;
    }
    // An access unit delimiter behind the stream ends its last picture (a
    // second one lets the reader look far enough ahead to see the first).
    Bytes input = r->h264;
    for (uint8_t b : {0, 0, 0, 1, 9, 0xF0, 0, 0, 0, 1, 9, 0xF0})
        input.push_back(b);
    for (size_t off = 0; off < input.size(); off += 65536) {
        const size_t n = std::min<size_t>(65536, input.size() - off);
        if (!parser->inputData(input.data() + off, int32_t(n)))
            continue;
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> data;
        while (parser->getFrame(map, data)) {
            packager->inputFrame(data->getData(), data->getLength(), map);
            map.clear();
        }
    }
    packager->close();
    r->zvav = MediaTools::readFile(r->zvavPath);
    return r;
}

class FileParser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
        Component::initComponentFramework();
        StreamParser::registerStreamParser();
        StreamPackage::registerPackageFactories();
        if (MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe"))
            s_recording = makeRecording();
    }
    static void TearDownTestSuite()
    {
        delete s_recording;
        s_recording = nullptr;
    }
    void SetUp() override
    {
        if (!s_recording)
            GTEST_SKIP() << "ffmpeg not installed";
        ASSERT_TRUE(s_recording->failure.empty()) << s_recording->failure;
        ASSERT_EQ(s_recording->frames, 250u);
    }

    // The frame bytes lie in the file at "fileoffset", the body at
    // "fileoffset" + "headerlen".
    static void expectFileBytes(FrameInfoMap& map, const Bytes& bytes)
    {
        const Bytes& z = s_recording->zvav;
        const int64_t offset = map["fileoffset"];
        ASSERT_GE(offset, 0);
        ASSERT_LE(offset + int64_t(bytes.size()), int64_t(z.size()));
        ASSERT_EQ(int64_t(bytes.size()), map["framedatalen"]);
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), z.begin() + offset));
        ASSERT_LE(map["headerlen"] + map["framebodylen"], int64_t(bytes.size()));
    }

    static Bytes bodyOf(FrameInfoMap& map, const Bytes& bytes)
    {
        const auto from = bytes.begin() + map["headerlen"];
        return Bytes(from, from + map["framebodylen"]);
    }

    static Recording* s_recording;
};

Recording* FileParser::s_recording = nullptr;

TEST_F(FileParser, IndexesAZvavRecordingWithTheTypeGivenOrDetected)
{
    for (const char* type : {"ZVAV", "UNKNOWN"}) {
        SCOPED_TRACE(type);
        TComPtr<IFileParser> parser = create<IFileParser>(type);
        ASSERT_TRUE(parser);
        int progress = -1;
        EXPECT_TRUE(parser->getProgress(&progress));
        EXPECT_EQ(progress, 100);
        ASSERT_TRUE(parser->open(s_recording->zvavPath.c_str()));
        Collector c;
        ASSERT_TRUE(parser->buildIndex(c.procedure()));
        ASSERT_TRUE(waitFor([&] { return c.done(); }, std::chrono::seconds(120)));
        EXPECT_TRUE(parser->getProgress(&progress));
        EXPECT_EQ(progress, 100);

        ASSERT_EQ(c.frames.size(), s_recording->frames);
        size_t keys = 0;
        Bytes joined;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            FrameInfoMap& m = c.frames[i].map;
            EXPECT_EQ(m["fileindex"], int64_t(i));
            EXPECT_EQ(m["valid"], 0);
            EXPECT_GE(m["process"], 0);
            EXPECT_LT(m["process"], 100);
            expectFileBytes(m, c.frames[i].bytes);
            keys += m["framesubtype"] == 1 ? 1 : 0;
            const Bytes body = bodyOf(m, c.frames[i].bytes);
            joined.insert(joined.end(), body.begin(), body.end());
        }
        EXPECT_EQ(keys, s_recording->keyFrames);
        EXPECT_TRUE(joined == s_recording->h264);

        // The last call: the file information and "process" 100 alone.
        ASSERT_EQ(c.finals.size(), 1u);
        FrameInfoMap& last = c.finals[0].map;
        EXPECT_TRUE(c.finals[0].bytes.empty());
        const FrameInfoMap expected = {
            {"filelength", int64_t(s_recording->zvav.size())},
            {"fileduration", 10},
            {"createtime", 0},
            {"framecount", int64_t(s_recording->frames)},
            {"videocount", int64_t(s_recording->frames)},
            {"audiocount", 0},
            {"keyframecount", int64_t(s_recording->keyFrames)},
            {"maxframesize", last["maxframesize"]},
            {"process", 100},
        };
        EXPECT_EQ(last, expected);
        EXPECT_GT(last["maxframesize"], 0);
        FrameInfoMap info;
        EXPECT_TRUE(parser->getFileInfo(info));
        last.erase("process");
        EXPECT_EQ(info, last);

        // Every frame reads back by its number alone.
        for (size_t i = 0; i < c.frames.size(); ++i) {
            FrameInfoMap m{{"fileindex", int64_t(i)}};
            Memory::TSharedPtr<IStreamParserData> data;
            ASSERT_TRUE(parser->getFrame(m, data)) << i;
            EXPECT_EQ(Infra::getLastError(), 0u);
            const Bytes bytes(data->getData(), data->getData() + data->getLength());
            ASSERT_EQ(bytes, c.frames[i].bytes) << i;
            EXPECT_EQ(m["fileoffset"], c.frames[i].map["fileoffset"]);
            EXPECT_EQ(m["framecount"], int64_t(s_recording->frames));
        }
        for (int64_t number : {int64_t(c.frames.size()), int64_t(-1), (int64_t(1) << 32) + 3}) {
            FrameInfoMap beyond{{"fileindex", number}};
            Memory::TSharedPtr<IStreamParserData> data;
            EXPECT_FALSE(parser->getFrame(beyond, data)) << number;
            EXPECT_FALSE(data);
        }
        EXPECT_TRUE(parser->close());
    }
}

TEST_F(FileParser, FramesReadWhileIndexingRunsAndASecondRunIsRefused)
{
    TComPtr<IFileParser> parser = create<IFileParser>("ZVAV");
    ASSERT_TRUE(parser->open(s_recording->zvavPath.c_str()));
    const size_t total = s_recording->frames;
    std::atomic<size_t> fetched{0};
    std::atomic<size_t> fetchedWhileIndexing{0};
    std::atomic<bool> secondTried{false};
    Collector c;
    // The indexing thread waits for the reader to come near, and once for
    // the second buildIndex: both surely happen while it runs.
    c.gate = [&](size_t n) {
        if (n == 100)
            waitFor([&] { return secondTried.load(); }, std::chrono::seconds(60));
        if (n >= 20)
            waitFor([&] { return fetched.load() + 10 >= n; }, std::chrono::seconds(60));
    };
    ASSERT_TRUE(parser->buildIndex(c.procedure()));

    std::thread reader([&] {
        for (size_t k = 0; k < total; ++k) {
            if (!waitFor([&] { return c.size() > k; }, std::chrono::seconds(60)))
                return;
            const bool indexing = !c.done();
            FrameInfoMap m{{"fileindex", int64_t(k)}};
            Memory::TSharedPtr<IStreamParserData> data;
            ASSERT_TRUE(parser->getFrame(m, data)) << k;
            const Bytes bytes(data->getData(), data->getData() + data->getLength());
            expectFileBytes(m, bytes);
            fetched.fetch_add(1);
            if (indexing)
                fetchedWhileIndexing.fetch_add(1);
        }
    });

    ASSERT_TRUE(waitFor([&] { return c.size() >= 100; }, std::chrono::seconds(60)));
    Collector second;
    Infra::setLastError(0);
    EXPECT_FALSE(parser->buildIndex(second.procedure()));
    EXPECT_EQ(Infra::getLastError(), uint32_t(StreamParser::kParserThreadError));
    secondTried.store(true);

    reader.join();
    ASSERT_TRUE(waitFor([&] { return c.done(); }, std::chrono::seconds(120)));
    EXPECT_EQ(c.frames.size(), total);
    EXPECT_EQ(fetched.load(), total);
    EXPECT_GE(fetchedWhileIndexing.load(), 90u);
    EXPECT_TRUE(second.frames.empty() && second.finals.empty());

    // A finished run may be followed by a new one without closing.
    Collector again;
    ASSERT_TRUE(parser->buildIndex(again.procedure()));
    ASSERT_TRUE(waitFor([&] { return again.done(); }, std::chrono::seconds(120)));
    EXPECT_EQ(again.frames.size(), total);
    EXPECT_TRUE(parser->close());
}

TEST_F(FileParser, PathsAndFilesThatCannotBeParsed)
{
    TComPtr<IFileParser> parser = create<IFileParser>("UNKNOWN");
    EXPECT_FALSE(parser->open(nullptr));
    EXPECT_EQ(Infra::getLastError(), uint32_t(StreamParser::kParserInvalidHandle));
    EXPECT_FALSE(parser->open("/nonexistent/rec.dav"));
    EXPECT_EQ(Infra::getLastError(), uint32_t(StreamParser::kParserFileOpen));
    Collector c;
    EXPECT_FALSE(parser->buildIndex(c.procedure()));
    EXPECT_EQ(Infra::getLastError(), uint32_t(StreamParser::kParserFileOpen));

    // Bytes no detector recognises: read through, then refused.
    const std::string plain = s_recording->dir.file("plain.bin");
    {
        Bytes b(300000, 0x55);
        std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    ASSERT_TRUE(parser->open(plain.c_str()));
    EXPECT_FALSE(parser->buildIndex(c.procedure()));
    EXPECT_EQ(Infra::getLastError(), uint32_t(StreamParser::kParserUnsupportedStream));
    int progress = -1;
    EXPECT_TRUE(parser->getProgress(&progress));
    EXPECT_EQ(progress, 100);

    // A type without a file analyzer.
    TComPtr<IFileParser> ps = create<IFileParser>("PS");
    ASSERT_TRUE(ps->open(s_recording->zvavPath.c_str()));
    EXPECT_FALSE(ps->buildIndex(c.procedure()));
    EXPECT_EQ(Infra::getLastError(), uint32_t(StreamParser::kParserUnsupportedStream));
    EXPECT_TRUE(c.frames.empty() && c.finals.empty());
    FrameInfoMap m{{"fileindex", 0}};
    Memory::TSharedPtr<IStreamParserData> data;
    EXPECT_FALSE(ps->getFrame(m, data));

    const uint8_t key[16] = {1, 2, 3};
    EXPECT_FALSE(ps->setParam("encryptkey_aes", nullptr, 16));
    EXPECT_FALSE(ps->setParam(nullptr, key, 16));
    EXPECT_TRUE(ps->setParam("encryptkey_aes", key, 16));
    EXPECT_TRUE(ps->setParam("anything", key, 16));
}

} // namespace
} // namespace vl_test_FileParserTest
