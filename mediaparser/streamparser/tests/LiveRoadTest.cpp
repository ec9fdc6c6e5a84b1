// The live road end to end: the encoder's Annex B output, piece by piece,
// through a "StreamParser" created with "UNKNOWN" and a "StreamPackage"
// created with "DAV"; the ZVAV frames read back through a second parser give
// the encoder's bytes again. Also the writer -> reader round trip at every
// split point of a ZVAV stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "tests/support/MediaTools.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/PackageModule.h"

namespace vl_test_LiveRoadTest {

using namespace Zolva;
using Component::TComPtr;
using StreamPackage::IStreamPackage;
using StreamParser::FrameInfoMap;
using StreamParser::IStreamParser;
using StreamParser::IStreamParserData;
using Bytes = std::vector<uint8_t>;

namespace {

void initModules()
{
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    StreamParser::registerStreamParser();
    StreamPackage::registerPackageFactories();
}

template <class I>
TComPtr<I> create(const char* type)
{
    return Component::createComponentObject<I>(std::string(type), Component::localClassId,
                                               Component::emptyServerInfo);
}

struct ParsedFrame {
    FrameInfoMap map;
    Bytes bytes;
    Bytes body;
};

// Feeds one piece and fetches what it completes.
void feed(IStreamParser* parser, const uint8_t* data, size_t length, std::vector<ParsedFrame>& out)
{
    if (!parser->inputData(const_cast<uint8_t*>(data), int32_t(length)))
        return;
    ParsedFrame f;
    Memory::TSharedPtr<IStreamParserData> d;
    while (parser->getFrame(f.map, d)) {
        f.bytes.assign(d->getData(), d->getData() + d->getLength());
        const int64_t header = f.map["headerlen"];
        const int64_t bodyLen = f.map["framebodylen"];
        if (d->getData() && header >= 0 && header + bodyLen <= d->getLength())
            f.body.assign(d->getData() + header, d->getData() + header + bodyLen);
        out.push_back(f);
        f = ParsedFrame();
    }
}

// Packs one parsed frame as ZVAV into a packet of its own, as the local
// stream source does.
Bytes pack(IStreamPackage* packager, ParsedFrame& frame)
{
    Memory::CPacket packet(frame.bytes.size() + 32 + 255);
    EXPECT_TRUE(packager->inputFrameEx(frame.bytes.data(), int32_t(frame.bytes.size()), frame.map, packet));
    return Bytes(packet.getBuffer(), packet.getBuffer() + packet.size());
}

} // namespace

TEST(LiveRoad, EncoderOutputThroughParserAndPackagerReadsBackUnchanged)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    initModules();
    MediaTools::TempDir dir;
    const std::string out = dir.file("live.h264");
    int rc = 0;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 60 "
                    "-pix_fmt yuv420p -c:v libx264 -tune zerolatency -g 25 -bf 0 -x264-params repeat-headers=1 "
                    "-threads 1 -f h264 '" + out + "' 2>&1",
                    &rc);
    ASSERT_EQ(rc, 0);
    const Bytes input = MediaTools::readFile(out);
    const std::vector<MediaTools::Unit> units = MediaTools::splitAnnexB(input, false);
    ASSERT_EQ(units.size(), 60u);

    TComPtr<IStreamParser> parser = create<IStreamParser>("UNKNOWN");
    TComPtr<IStreamPackage> packager = create<IStreamPackage>("DAV");
    ASSERT_TRUE(parser);
    ASSERT_TRUE(packager);
    std::vector<ParsedFrame> parsed;
    Bytes zvav;
    for (size_t k = 0; k < units.size(); ++k) {
        // One encoder output packet per picture.
        const size_t from = k == 0 ? 0 : units[k].offset;
        const size_t to = k + 1 < units.size() ? units[k + 1].offset : input.size();
        std::vector<ParsedFrame> now;
        feed(parser.get(), input.data() + from, to - from, now);
        for (ParsedFrame& f : now) {
            Bytes z = pack(packager.get(), f);
            zvav.insert(zvav.end(), z.begin(), z.end());
            parsed.push_back(std::move(f));
        }
    }
    int64_t type = 0;
    parser->getParam("streamtype", &type);
    EXPECT_EQ(type, 22);
    // The last picture stays open until the encoder's next output.
    ASSERT_EQ(parsed.size(), 59u);

    TComPtr<IStreamParser> reader = create<IStreamParser>("UNKNOWN");
    std::vector<ParsedFrame> back;
    for (size_t off = 0; off < zvav.size(); off += 1000)
        feed(reader.get(), zvav.data() + off, std::min<size_t>(1000, zvav.size() - off), back);
    reader->getParam("streamtype", &type);
    EXPECT_EQ(type, 6);
    ASSERT_EQ(back.size(), parsed.size());

    Bytes joined;
    for (size_t k = 0; k < back.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        FrameInfoMap& m = back[k].map;
        EXPECT_EQ(m["valid"], 0);
        EXPECT_EQ(m["frametype"], 86);
        EXPECT_EQ(m["framesubtype"], k % 25 == 0 ? 1 : 2);
        EXPECT_EQ(m["encodetype"], 2);
        EXPECT_EQ(m["width"], 320);
        EXPECT_EQ(m["height"], 240);
        EXPECT_EQ(m["rate"], 25);
        EXPECT_EQ(back[k].body, parsed[k].bytes);
        joined.insert(joined.end(), back[k].body.begin(), back[k].body.end());
    }
    ASSERT_LE(joined.size(), input.size());
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), input.begin()));
    // What is missing is exactly the last picture.
    EXPECT_EQ(input.size() - joined.size(), input.size() - units.back().offset + 1);
}

TEST(LiveRoad, ZvavRoundTripAtEverySplitPoint)
{
    initModules();
    TComPtr<IStreamPackage> packager = create<IStreamPackage>("DAV");
    struct Input {
        FrameInfoMap map;
        Bytes body;
    } inputs[] = {
        {{{"frametype", 86}, {"framesubtype", 1}, {"encodetype", 2}, {"width", 352}, {"height", 288}, {"rate", 25}},
         Bytes(60, 0xA1)},
        {{{"frametype", 86}, {"framesubtype", 2}, {"encodetype", 2}}, Bytes(33, 0xB2)},
        {{{"frametype", 65}, {"encodetype", 33}, {"samplespersec", 8000}, {"bitspersample", 16}, {"channels", 1}},
         Bytes(20, 0xC3)},
        {{{"frametype", 86}, {"framesubtype", 2}, {"encodetype", 2}}, Bytes(17, 0xD4)},
    };
    Bytes stream;
    for (Input& in : inputs) {
        ASSERT_TRUE(packager->inputFrame(in.body.data(), int32_t(in.body.size()), in.map));
        Memory::TSharedPtr<StreamPackage::IStreamPackageData> out;
        ASSERT_TRUE(packager->getOutput(out));
        stream.insert(stream.end(), out->getData(), out->getData() + out->getLength());
    }
    for (size_t split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        TComPtr<IStreamParser> reader = create<IStreamParser>("ZVAV");
        std::vector<ParsedFrame> back;
        feed(reader.get(), stream.data(), split, back);
        feed(reader.get(), stream.data() + split, stream.size() - split, back);
        ASSERT_EQ(back.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(back[k].body, inputs[k].body);
            EXPECT_EQ(back[k].map["valid"], 0);
            EXPECT_EQ(back[k].map["frametype"], inputs[k].map["frametype"]);
        }
        EXPECT_EQ(back[0].map["width"], 352);
        EXPECT_EQ(back[1].map["height"], 288);
        EXPECT_EQ(back[2].map["samplespersec"], 8000);
    }
}

} // namespace vl_test_LiveRoadTest
