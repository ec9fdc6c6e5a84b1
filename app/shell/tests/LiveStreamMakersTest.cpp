// The capture path's parse and pack steps as the program installs them:
// encoder output in, ZVAV frames out, whose bodies ffprobe decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/capture/LiveStreamSteps.h"
#include "app/local/tests/TestSupport.h"
#include "app/shell/LiveStreamMakers.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/memory/MediaFrame.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "streampackage/PackageModule.h"
#include "tests/support/MediaTools.h"

namespace vl_test_LiveStreamMakersTest {

using namespace Zolva;

namespace {

TEST(LiveStreamMakers, EncoderOutputBecomesZvavFramesOfTheSamePictures)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    StreamPackage::registerPackageFactories();
    Service::installLiveStreamMakers();

    LocalTest::TempDir dir;
    const std::string input = dir.file("in.h264");
    ASSERT_EQ(system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 30 "
                      "-pix_fmt yuv420p -c:v libx264 -tune zerolatency -g 10 -bf 0 -threads 1 -f h264 '" + input + "'")
                         .c_str()),
              0);
    const std::string bytes = LocalTest::readFile(input);
    ASSERT_FALSE(bytes.empty());

    std::unique_ptr<Local::ILiveStreamParser> parser = Local::makeLiveStreamParser();
    std::unique_ptr<Local::ILiveStreamPackager> packager = Local::makeLiveStreamPackager();
    ASSERT_TRUE(parser) << "the program's parser is installed";
    ASSERT_TRUE(packager);

    std::string zvav;
    int frames = 0;
    for (size_t off = 0; off < bytes.size(); off += 700) {
        const size_t n = std::min<size_t>(700, bytes.size() - off);
        if (!parser->inputData(reinterpret_cast<const uint8_t*>(bytes.data() + off), int32_t(n)))
            continue;
        StreamParser::FrameInfoMap map;
        const uint8_t* frame = nullptr;
        int32_t length = 0;
        while (parser->getFrame(map, frame, length)) {
            const int64_t head = map["headerlen"];
            const int64_t body = map["framebodylen"];
            ASSERT_LE(head + body, length);
            Stream::CMediaFrame out(size_t(body) + 1024);
            out.resize(0);
            ASSERT_TRUE(packager->inputFrameEx(frame + head, int32_t(body), map, out));
            ASSERT_GE(out.size(), 4u);
            EXPECT_EQ(std::memcmp(out.getBuffer(), "ZVAV", 4), 0);
            zvav.append(reinterpret_cast<const char*>(out.getBuffer()), out.size());
            ++frames;
        }
    }
    // The last picture waits for the encoder's next output.
    EXPECT_EQ(frames, 29);

    // Read back with a fresh parser: the bodies are the encoder's pictures.
    Component::TComPtr<StreamParser::IStreamParser> reader =
        Component::createComponentObject<StreamParser::IStreamParser>(std::string("UNKNOWN"), Component::localClassId,
                                                                      Component::emptyServerInfo);
    ASSERT_TRUE(reader);
    std::string bodies;
    ASSERT_TRUE(reader->inputData(reinterpret_cast<uint8_t*>(zvav.data()), int32_t(zvav.size())));
    StreamParser::FrameInfoMap map;
    Memory::TSharedPtr<StreamParser::IStreamParserData> data;
    while (reader->getFrame(map, data))
        bodies.append(reinterpret_cast<const char*>(data->getData() + map["headerlen"]), size_t(map["framebodylen"]));
    LocalTest::writeFile(dir.file("back.h264"), bodies);
    const std::string count = LocalTest::runCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames,width,height -of csv=p=0 '" + dir.file("back.h264") + "'");
    EXPECT_EQ(count, "320,240,29\n");
}

// Another stream through the installed parser: an AVI whose AAC bodies the
// parser rebuilds as ADTS frames. Each comes with its header (the chunk as
// stored) and the body right behind it, within the bytes handed over, and
// the bodies are ffmpeg's ADTS copy.
TEST(LiveStreamMakers, RebuiltBodiesLieWithinTheBytesHandedOver)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    Service::installLiveStreamMakers();

    LocalTest::TempDir dir;
    const std::string avi = dir.file("a.avi");
    const std::string adts = dir.file("a.aac");
    ASSERT_EQ(system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                      "sine=sample_rate=48000 -t 2 -c:v libx264 -bf 0 -c:a aac -threads 1 '" + avi + "'")
                         .c_str()),
              0);
    ASSERT_EQ(system(("ffmpeg -nostdin -v error -y -i '" + avi + "' -vn -c:a copy -f adts '" + adts + "'").c_str()), 0);
    const std::string bytes = LocalTest::readFile(avi);
    std::unique_ptr<Local::ILiveStreamParser> parser = Local::makeLiveStreamParser();
    ASSERT_TRUE(parser);
    std::string sound;
    int audio = 0;
    for (size_t off = 0; off < bytes.size(); off += 1400) {
        const size_t n = std::min<size_t>(1400, bytes.size() - off);
        if (!parser->inputData(reinterpret_cast<const uint8_t*>(bytes.data() + off), int32_t(n)))
            continue;
        StreamParser::FrameInfoMap map;
        const uint8_t* frame = nullptr;
        int32_t length = 0;
        while (parser->getFrame(map, frame, length)) {
            const int64_t head = map["headerlen"];
            const int64_t body = map["framebodylen"];
            ASSERT_GE(head, 0);
            ASSERT_LE(head + body, length);
            if (map["frametype"] != StreamParser::kMapFrameAudio)
                continue;
            ++audio;
            sound.append(reinterpret_cast<const char*>(frame + head), size_t(body));
        }
    }
    EXPECT_GE(audio, 90);
    EXPECT_TRUE(sound == LocalTest::readFile(adts));
}

} // namespace

} // namespace vl_test_LiveStreamMakersTest
