// The "StreamParser" component: created through the component framework by
// stream-type name, with its results, last errors, parameters, the bounded
// buffering of undecided bytes, reset, and the name and code tables.
#include <gtest/gtest.h>

#include <cstring>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/streamparser/StreamTypeName.h"

namespace vl_test_StreamParserTest {

using namespace Zolva;
using namespace Zolva::StreamParser;
using Component::TComPtr;
using Infra::getLastError;
using Infra::setLastError;
using Bytes = std::vector<uint8_t>;

namespace {

TComPtr<IStreamParser> makeParser(const std::string& type)
{
    Component::initComponentFramework();
    registerStreamParser();
    return Component::createComponentObject<IStreamParser>(type, Component::localClassId,
                                                           Component::emptyServerInfo);
}

// SPS, PPS and an IDR slice, then P slices: what the encoder writes.
Bytes encoderLikeH264(int pFrames)
{
    auto unit = [](std::initializer_list<uint8_t> head, size_t size) {
        Bytes u = {0, 0, 0, 1};
        u.insert(u.end(), head);
        u.resize(size, 0x55);
        return u;
    };
    Bytes out;
    for (const Bytes& u : {unit({0x67, 0x4D, 0x00, 0x1E, 0x95, 0xA8, 0x28, 0x0F, 0x64}, 16),
                           unit({0x68, 0xEE, 0x3C, 0x80}, 8), unit({0x65, 0x88, 0x80}, 1500)})
        out.insert(out.end(), u.begin(), u.end());
    for (int k = 0; k < pFrames; ++k) {
        Bytes p = unit({0x41, 0x9A, 0x02}, 900);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

} // namespace

TEST(StreamParserComponent, NamesAndCodes)
{
    const struct {
        const char* name;
        int32_t type;
    } names[] = {{"UNKNOWN", 0}, {"h264", 0}, {"H264", 22}, {"AVC", 22},   {"H263", 22}, {"HEVC", 23},
                 {"ZVSTD", 8},   {"ZVAV", 8}, {"PSSTD", 7}, {"TS", 12},    {"3GP", 15},  {"RMVB", 30},
                 {"KAER", 148},  {"264DV", 141}, {"ZVPS", 31}, {"", 0},    {"ZVAV ", 0}};
    for (const auto& n : names)
        EXPECT_EQ(streamTypeFromName(n.name), n.type) << n.name;
    const int internal[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -1};
    const uint32_t pub[] = {0, 1, 2, 2, 3, 3, 4, 4, 6, 7, 6, 5, 8, 9, 10, 2, 0, 0};
    for (size_t k = 0; k < sizeof(internal) / sizeof(internal[0]); ++k)
        EXPECT_EQ(mapErrorCode(internal[k]), pub[k]) << internal[k];
    makeParser("UNKNOWN");
    EXPECT_EQ(Infra::getErrorMessageString(2), "码流类型不支持解析");
    EXPECT_EQ(Infra::getErrorMessageString(5), "文件打开出错，可能已被互斥打开");
}

TEST(StreamParserComponent, FreshParserAnswers)
{
    TComPtr<IStreamParser> parser = makeParser("UNKNOWN");
    ASSERT_TRUE(parser);
    int64_t type = -1;
    EXPECT_TRUE(parser->getParam("streamtype", &type));
    EXPECT_EQ(type, 0);

    FrameInfoMap map = {{"keep", 1}};
    Memory::TSharedPtr<IStreamParserData> data;
    setLastError(0x77);
    EXPECT_FALSE(parser->getFrame(map, data));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_FALSE(data);
    EXPECT_EQ(getLastError(), 0x77u);

    const uint8_t key[16] = {};
    EXPECT_TRUE(parser->setParam("encryptkey_aes", key, 16));
    EXPECT_FALSE(parser->setParam("encryptkey_des", key, 16));
    EXPECT_FALSE(parser->setParam("encryptkey_aes", nullptr, 16));
    EXPECT_FALSE(parser->setParam(nullptr, key, 16));

    EXPECT_FALSE(parser->inputData(nullptr, 10));
    EXPECT_EQ(getLastError(), 9u);
    uint8_t byte = 0;
    EXPECT_FALSE(parser->inputData(&byte, 0));
    EXPECT_EQ(getLastError(), 2u);

    Infra::CVersion v = parser->getVersion();
    EXPECT_STREQ(v.name, "Application");
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.svnRevision, 23572);
}

TEST(StreamParserComponent, DetectsTheEncodersH264WithoutLosingFrames)
{
    TComPtr<IStreamParser> parser = makeParser("UNKNOWN");
    Bytes stream = encoderLikeH264(8);
    const size_t first = 16 + 8 + 1500;
    // The key frame alone (1524 bytes) decides nothing.
    EXPECT_FALSE(parser->inputData(stream.data(), int32_t(first)));
    EXPECT_EQ(getLastError(), 2u);
    std::vector<FrameInfoMap> maps;
    std::vector<Bytes> frames;
    bool decided = false;
    for (size_t off = first; off < stream.size(); off += 900) {
        if (parser->inputData(stream.data() + off, 900))
            decided = true;
        else
            EXPECT_EQ(getLastError(), 2u);
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> data;
        while (parser->getFrame(map, data)) {
            maps.push_back(map);
            frames.emplace_back(data->getData(), data->getData() + data->getLength());
            map.clear();
        }
    }
    ASSERT_TRUE(decided);
    int64_t type = 0;
    EXPECT_TRUE(parser->getParam("streamtype", &type));
    EXPECT_EQ(type, 22);
    // Every picture but the last (still open) came out, from the first byte on.
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0], Bytes(stream.begin(), stream.begin() + long(first)));
    EXPECT_EQ(maps[0]["frametype"], 86);
    EXPECT_EQ(maps[0]["framesubtype"], 1);
    EXPECT_EQ(maps[0]["encodetype"], 2);
    EXPECT_EQ(maps[0]["streamtype"], 22);
    EXPECT_EQ(maps[0]["headerlen"], 0);
    EXPECT_EQ(maps[0]["frameseq"], 1);
    EXPECT_EQ(maps[1]["framesubtype"], 2);
    EXPECT_EQ(maps[1]["framedatalen"], 900);

    // Known type: an empty piece is fine.
    uint8_t byte = 0;
    EXPECT_TRUE(parser->inputData(&byte, 0));
}

TEST(StreamParserComponent, UnfetchedFramesAreDroppedAndResetKeepsTheType)
{
    TComPtr<IStreamParser> parser = makeParser("H264");
    Bytes stream = encoderLikeH264(4);
    EXPECT_TRUE(parser->inputData(stream.data(), int32_t(stream.size())));
    FrameInfoMap map;
    Memory::TSharedPtr<IStreamParserData> data;
    ASSERT_TRUE(parser->getFrame(map, data));
    EXPECT_TRUE(parser->getFrame(map, data));
    uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(parser->inputData(junk, 8));
    EXPECT_FALSE(parser->getFrame(map, data));

    EXPECT_TRUE(parser->reset());
    EXPECT_EQ(getLastError(), 0u);
    int64_t type = 0;
    EXPECT_TRUE(parser->getParam("streamtype", &type));
    EXPECT_EQ(type, 22);
    EXPECT_TRUE(parser->setOption("any", 1));
}

TEST(StreamParserComponent, TypesWithoutReaderAcceptEverything)
{
    for (const char* name : {"ZVPT", "RAW", "MP4", "FENGDA", "HIKPRIV"}) {
        TComPtr<IStreamParser> parser = makeParser(name);
        Bytes stream = encoderLikeH264(3);
        EXPECT_TRUE(parser->inputData(stream.data(), int32_t(stream.size()))) << name;
        FrameInfoMap map;
        Memory::TSharedPtr<IStreamParserData> data;
        EXPECT_FALSE(parser->getFrame(map, data)) << name;
    }
}

TEST(StreamParserComponent, UndecidedBytesStayBounded)
{
    TComPtr<IStreamParser> parser = makeParser("UNKNOWN");
    Bytes junk(256 * 1024);
    for (size_t k = 0; k < junk.size(); ++k)
        junk[k] = uint8_t(k * 131 + 7) | 0x02; // never 00 00 01, never a signature
    for (int round = 0; round < 24; ++round) { // 6 MiB in all
        EXPECT_FALSE(parser->inputData(junk.data(), int32_t(junk.size())));
        EXPECT_EQ(getLastError(), 2u);
    }
    // Memory stays bounded: the parser keeps working and still decides later.
    Bytes stream = encoderLikeH264(8);
    bool decided = false;
    for (size_t off = 0; off < stream.size() && !decided; off += 900)
        decided = parser->inputData(stream.data() + off, int32_t(std::min<size_t>(900, stream.size() - off)));
    EXPECT_TRUE(decided);
}

TEST(StreamParserComponent, AFrameWithoutBytesHandsOutNone)
{
    // A ZVAV trailer met without its frame is reported, with a length in its
    // map but no bytes: the data object must not pair a null pointer with it.
    TComPtr<IStreamParser> parser = makeParser("ZVAV");
    Bytes stream = {'z', 'v', 'a', 'v', 0x20, 0, 0, 0};
    stream.resize(64, 0x11);
    EXPECT_TRUE(parser->inputData(stream.data(), int32_t(stream.size())));
    FrameInfoMap map;
    Memory::TSharedPtr<IStreamParserData> data;
    ASSERT_TRUE(parser->getFrame(map, data));
    EXPECT_EQ(map["valid"], 5);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getData(), nullptr);
    EXPECT_EQ(data->getLength(), 0);
}

} // namespace vl_test_StreamParserTest
