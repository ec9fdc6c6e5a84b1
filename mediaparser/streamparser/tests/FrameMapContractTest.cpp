// Every frame either parser component hands out, over files of every kind
// the suite makes (ffmpeg's containers and elementary streams, the
// system's own containers, the vendor and older device-family formats):
// its body, "framebodylen" bytes at getData() + "headerlen", lies in
// memory the data object reaches and reads clean under AddressSanitizer,
// in the stream parser's frames, in the index the file parser reports and
// in its reads by number, also once the client is the last to hold them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/fileanalzyer/tests/IfvBuilder.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/OldStreamFixtures.h"
#include "mediaparser/streamparser/IFileParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/streamparser/tests/IndexCollector.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "mediaparser/tests/FrameBodyCheck.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/PackageModule.h"
#include "tests/support/MediaTools.h"

namespace vl_test_FrameMapContractTest {

using namespace Zolva;
using Bytes = std::vector<uint8_t>;
using Component::TComPtr;
using StreamParser::FrameInfoMap;
using StreamParser::IFileParser;
using StreamParser::IStreamParser;
using StreamParser::IStreamParserData;
using TestSupport::waitFor;

namespace {

template <class I>
TComPtr<I> create(const std::string& type)
{
    return Component::createComponentObject<I>(type, Component::localClassId, Component::emptyServerInfo);
}

enum : int { kStream = 1, kFile = 2 };

struct Format {
    const char* name;
    const char* type; // the name both components are made with
    int parsers;
    std::function<Bytes(const std::string& dir)> make;
};

// What ffmpeg writes for `arguments` (sources, codecs, format).
std::function<Bytes(const std::string&)> byFfmpeg(const std::string& arguments, const char* file)
{
    return [arguments, file](const std::string& dir) {
        const std::string path = dir + "/" + file;
        return FileTest::ffmpeg(arguments, path) ? MediaTools::readFile(path) : Bytes();
    };
}

const std::string kAv = "-f lavfi -i testsrc2=size=176x144:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 ";
const std::string kVideo = "-f lavfi -i testsrc2=size=176x144:rate=25 -t 2 ";

// ffmpeg's H.264 cut by the "H264" parser and packed frame by frame by the
// system's own packager of `type`.
std::function<Bytes(const std::string&)> byPackager(const char* type)
{
    return [type](const std::string& dir) {
        Bytes h264 = byFfmpeg(kVideo + "-c:v libx264 -g 25 -bf 0 -f h264", "in.h264")(dir);
        for (uint8_t b : {0, 0, 0, 1, 9, 0xF0, 0, 0, 0, 1, 9, 0xF0})
            h264.push_back(b);
        TComPtr<IStreamParser> parser = create<IStreamParser>("H264");
        TComPtr<StreamPackage::IStreamPackage> packager = create<StreamPackage::IStreamPackage>(type);
        Bytes out;
        if (!parser || !packager || !parser->inputData(h264.data(), int32_t(h264.size())))
            return out;
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> frame;
        while (parser->getFrame(map, frame)) {
            Memory::TSharedPtr<StreamPackage::IStreamPackageData> packed;
            if (packager->inputFrame(frame->getData() + map["headerlen"], int32_t(map["framebodylen"]), map) &&
                packager->getOutput(packed) && packed)
                out.insert(out.end(), packed->getData(), packed->getData() + packed->getLength());
            map.clear();
        }
        return out;
    };
}

Bytes starRecording(const std::string&)
{
    using namespace VendorFixtures;
    const std::vector<AccessUnit> units = h264AccessUnits(4);
    if (units.size() != 4)
        return Bytes();
    Bytes file = {0x01, 0x02};
    append(file, starBlock(1000, {{starProgramStream(units[0].bytes, 90000), 0, "hkh4", 3},
                                  {starZvavFrame(units[1].bytes), 40, "ZVH4", 3},
                                  {Bytes(320, 0xD5), 40, "G711", 1},
                                  {starLiyuanUnits(units[0], nullptr), 80, "SVH4", 2},
                                  {units[3].bytes, 160, "H264", 2}}));
    append(file, starBlock(2000, {{starProgramStream(units[1].bytes, 93600), 0, "HKH4", 2}}));
    return file;
}

std::function<Bytes(const std::string&)> oldStream(int kind)
{
    return [kind](const std::string& dir) {
        const bool h264 = kind != 2;
        const OldStreams::EsStream es = OldStreams::makeEs(dir, h264 ? "h264" : "mpeg4", "176x144", 30, 10);
        if (es.frames.empty())
            return Bytes();
        if (kind == 0)
            return OldStreams::newFixture(4, es, true).stream;
        if (kind == 1)
            return OldStreams::zvptFixture(es).stream;
        return OldStreams::hbFixture(es).stream;
    };
}

const Format kFormats[] = {
    {"AVI H.264 AAC", "AVI", kStream | kFile, byFfmpeg(kAv + "-c:v libx264 -g 25 -bf 0 -c:a aac", "a.avi")},
    {"AVI MPEG-4 MP3", "AVI", kStream | kFile, byFfmpeg(kAv + "-c:v mpeg4 -c:a libmp3lame", "a.avi")},
    {"AVI MJPEG PCM", "AVI", kStream | kFile, byFfmpeg(kAv + "-c:v mjpeg -c:a pcm_s16le", "a.avi")},
    {"FLV H.264 AAC", "FLV", kStream | kFile, byFfmpeg(kAv + "-c:v libx264 -bf 0 -c:a aac", "a.flv")},
    {"FLV Sorenson MP3", "FLV", kStream | kFile,
     byFfmpeg(kVideo + "-f lavfi -i sine=sample_rate=44100 -t 2 -c:v flv1 -c:a libmp3lame", "a.flv")},
    {"MP4 H.264 AAC", "MP4", kFile, byFfmpeg(kAv + "-c:v libx264 -bf 2 -c:a aac", "a.mp4")},
    {"MOV MJPEG MP3", "MOV", kFile, byFfmpeg(kAv + "-c:v mjpeg -c:a libmp3lame", "a.mov")},
    {"MKV H.264 AAC", "MKV", kFile, byFfmpeg(kAv + "-c:v libx264 -bf 2 -c:a aac", "a.mkv")},
    {"ASF H.264 AAC", "ASF", kFile, byFfmpeg(kAv + "-c:v libx264 -bf 0 -c:a aac -ac 1", "a.asf")},
    {"ASF MPEG-4", "ASF", kFile, byFfmpeg(kAv + "-c:v mpeg4 -c:a aac -ac 1", "a.asf")},
    {"TS H.264 AAC", "TS", kStream, byFfmpeg(kAv + "-c:v libx264 -bf 2 -c:a aac -f mpegts", "a.ts")},
    {"TS MPEG-2 MP2", "TS", kStream, byFfmpeg(kAv + "-c:v mpeg2video -bf 2 -c:a mp2 -f mpegts", "a.ts")},
    {"PS H.264 MP2", "PS", kStream, byFfmpeg(kAv + "-c:v libx264 -bf 2 -g 25 -c:a mp2 -f vob", "a.vob")},
    {"VOB MPEG-2 MP2", "VOB", kStream,
     byFfmpeg("-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 "
              "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f vob",
              "a.vob")},
    {"RM RealVideo AC-3", "RM", kStream, byFfmpeg(kAv + "-c:v rv20 -q:v 2 -g 25 -c:a ac3 -f rm", "a.rm")},
    {"H.264", "H264", kStream | kFile, byFfmpeg(kVideo + "-c:v libx264 -g 25 -bf 2 -f h264", "a.h264")},
    {"H.265", "H265", kStream | kFile,
     byFfmpeg(kVideo + "-c:v libx265 -x265-params log-level=error -g 25 -f hevc", "a.hevc")},
    {"MPEG-2", "MPEG2", kStream | kFile, byFfmpeg(kVideo + "-c:v mpeg2video -g 12 -bf 2 -f mpeg2video", "a.m2v")},
    {"MPEG-4", "MPEG4", kStream | kFile, byFfmpeg(kVideo + "-c:v mpeg4 -g 12 -f m4v", "a.m4v")},
    {"WAV PCM", "WAV", kStream | kFile, byFfmpeg("-f lavfi -i sine=sample_rate=16000 -t 2 -c:a pcm_s16le", "a.wav")},
    {"WAV A-law", "WAV", kStream | kFile, byFfmpeg("-f lavfi -i sine=sample_rate=8000 -t 2 -c:a pcm_alaw", "a.wav")},
    {"ZVAV", "ZVAV", kStream | kFile, byPackager("DAV")},
    {"ZVPS", "ZVPS", kStream | kFile, byPackager("ZVPS")},
    {"PS of the PS packager", "PS", kStream, byPackager("PS")},
    {"TS of the TS packager", "TS", kStream, byPackager("TS")},
    {"IFV", "IFV", kStream | kFile,
     [](const std::string&) { return IfvTest::buildIfv(IfvTest::makePictures()).bytes; }},
    {"Star", "STAR", kStream | kFile, starRecording},
    {"NEW", "UNKNOWN", kStream | kFile, oldStream(0)},
    {"ZVPT", "UNKNOWN", kStream | kFile, oldStream(1)},
    // The older format's file reader stops at HB blocks: nothing to index.
    {"HB", "UNKNOWN", kStream, oldStream(2)},
};

// Indexes the file, reads every indexed frame back by its map, and reads
// every body again once the parser is gone: the index procedure and the
// body reads check each body where its map puts it.
void walkFile(const char* type, const std::string& path)
{
    TComPtr<IFileParser> parser = create<IFileParser>(type);
    ASSERT_TRUE(parser && parser->open(path.c_str()));
    FileParserTest::Collector index;
    ASSERT_TRUE(parser->buildIndex(index.procedure()));
    ASSERT_TRUE(waitFor([&] { return index.done(); }, std::chrono::seconds(120)));
    ASSERT_FALSE(index.frames.empty());
    struct Held {
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> data;
        Bytes body;
    };
    std::vector<Held> held;
    for (size_t k = 0; k < index.frames.size(); ++k) {
        Held h{index.frames[k].map, {}, {}};
        if (!parser->getFrame(h.map, h.data)) {
            ADD_FAILURE() << "indexed frame " << k << " does not read back";
            continue;
        }
        EXPECT_TRUE(FrameBodyCheck::readBody(h.map, h.data.get(), h.body)) << "read back " << k;
        EXPECT_TRUE(h.body == index.frames[k].body) << "read back " << k;
        held.push_back(std::move(h));
    }
    EXPECT_TRUE(parser->close());
    parser = TComPtr<IFileParser>();
    for (Held& h : held) {
        Bytes again;
        EXPECT_TRUE(FrameBodyCheck::readBody(h.map, h.data.get(), again)) << "held " << h.map["fileindex"];
        EXPECT_TRUE(again == h.body) << "held " << h.map["fileindex"];
    }
}

} // namespace

TEST(FrameMapContract, EveryBodyLiesWhereItsMapPutsIt)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    StreamPackage::registerPackageFactories();
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        MediaTools::TempDir dir;
        const Bytes bytes = f.make(dir.path());
        ASSERT_FALSE(bytes.empty());
        if (f.parsers & kStream) {
            // Pieces of a network packet's size: frames also straddle the
            // window's buffered part and the caller's input.
            const std::vector<ReaderTest::ParsedFrame> frames = ReaderTest::parseWithComponent(f.type, bytes, 1400);
            EXPECT_FALSE(frames.empty());
        }
        if (f.parsers & kFile) {
            const std::string path = dir.file("contract.bin");
            ASSERT_TRUE(FileTest::writeBytes(path, bytes));
            walkFile(f.type, path);
        }
    }
}

} // namespace vl_test_FrameMapContractTest
