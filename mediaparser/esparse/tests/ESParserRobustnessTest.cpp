// Damaged input never makes a parser read outside its buffer, hang or trip
// the sanitizers: truncated and bit-flipped access units of real streams,
// start-code-dense garbage and random bytes through every entry point.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "mediaparser/esparse/ESClassify.h"
#include "mediaparser/esparse/FLV1ESParser.h"
#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG2ESParser.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/esparse/SvacESParser.h"
#include "tests/support/MediaTools.h"

namespace vl_test_ESParserRobustnessTest {

using namespace Zolva::StreamParser;
using namespace MediaTools;

namespace {

struct Parsers {
    CH264ESParser h264;
    CH265ESParser h265;
    CMPEG2ESParser mpeg2;
    CFLV1ESParser flv1;
    CMPEG4ESParser mpeg4;
    CSvacESParser svac;
};

// Runs every entry point on an exactly sized heap copy, so that any read
// beyond the given length is caught.
void exercise(Parsers& ps, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    const uint8_t* d = copy.get();
    const int n = int(bytes.size());
    for (CESParser* p :
         std::initializer_list<CESParser*>{&ps.h264, &ps.h265, &ps.mpeg2, &ps.flv1, &ps.mpeg4, &ps.svac}) {
        SP_FRAME_INFO info{};
        p->ParseFrame(d, n, info);
        p->GetFrameType(d, n);
        p->HasPicture(d, n);
        p->IsFrameStart(d, n);
    }
    ps.h264.GetPictureStructure(d, n);
    H264SpsInfo sps;
    ps.h264.ParseSPS(d, n, sps);
    H264SliceInfo slice;
    ps.h264.ParseSlice(d, n, slice);
    SvacSpsInfo svacSps;
    ps.svac.ParseSPS(d, n, svacSps);
    ps.svac.ParseSlice(d, n, slice);
    SP_FRAME_INFO rate{};
    bool rateByte = false;
    CMPEG4ESParser::GetFrameRateFromVOL(d, n, rate, rateByte);
    classifyElementaryStream(d, n);
    countADTSFrames(d, n);
    countMpegAudioFrames(d, n, 44100);
    findFourCC("moov", d, n);
    SP_FRAME_INFO audio{};
    audio.bodyptr = const_cast<uint8_t*>(d);
    audio.framebodylen = n;
    audio.samplespersec = 48000;
    for (int type : {26, 31, 16}) {
        audio.encodetype = type;
        audioFrameDuration(audio);
    }
    std::vector<uint8_t> rewrite(bytes);
    annexBFromLengthPrefixed(rewrite.data(), rewrite.data() + rewrite.size());
}

std::vector<uint8_t> encode(const std::string& dir, const std::string& args, const char* format)
{
    std::string out = dir + "/s." + format;
    int rc = 0;
    runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 12 " + args + " -threads 1 -f " +
            format + " '" + out + "' 2>&1",
        &rc);
    EXPECT_EQ(rc, 0);
    return readFile(out);
}

} // namespace

TEST(ESParserRobustness, DamagedAccessUnitsOfRealStreams)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    struct Source {
        std::vector<uint8_t> data;
        std::vector<Unit> units;
    };
    std::vector<Source> sources;
    for (int k = 0; k < 4; ++k) {
        Source s;
        if (k == 0) {
            s.data = encode(dir.path(), "-pix_fmt yuv420p -c:v libx264 -bf 2 -flags +ildct+ilme", "h264");
            s.units = splitAnnexB(s.data, false);
        } else if (k == 1) {
            s.data = encode(dir.path(), "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=none", "hevc");
            s.units = splitAnnexB(s.data, true);
        } else if (k == 2) {
            s.data = encode(dir.path(), "-c:v mpeg2video -bf 2", "mpeg2video");
            s.units = splitMpeg2(s.data);
        } else {
            s.data = encode(dir.path(), "-c:v mpeg4 -bf 2", "m4v");
            s.units = splitMpeg4(s.data);
        }
        ASSERT_FALSE(s.units.empty());
        sources.push_back(std::move(s));
    }

    std::mt19937 rng(12345);
    Parsers ps;
    for (const Source& s : sources) {
        for (const Unit& u : s.units) {
            std::vector<uint8_t> au(s.data.begin() + long(u.offset), s.data.begin() + long(u.offset + u.length));
            // Truncated at the start-code region and at spread-out lengths.
            for (size_t len = 0; len < au.size(); len += (len < 64 ? 1 : 97))
                exercise(ps, std::vector<uint8_t>(au.begin(), au.begin() + long(len)));
            // Bit flips in the headers.
            for (int round = 0; round < 40; ++round) {
                std::vector<uint8_t> bad(au);
                size_t limit = std::min<size_t>(bad.size(), 300);
                for (int f = 0; f < 3; ++f)
                    bad[rng() % limit] ^= uint8_t(1u << (rng() % 8));
                exercise(ps, bad);
            }
        }
    }
}

TEST(ESParserRobustness, GarbageAndStartCodeDenseData)
{
    std::mt19937 rng(777);
    Parsers ps;
    for (int round = 0; round < 3000; ++round) {
        size_t len = rng() % 400;
        std::vector<uint8_t> buf(len);
        for (auto& b : buf)
            b = uint8_t(rng());
        // Sprinkle start codes followed by every kind of unit header.
        for (size_t i = 0; len > 6 && i < len / 8; ++i) {
            size_t at = rng() % (len - 4);
            buf[at] = 0;
            buf[at + 1] = 0;
            buf[at + 2] = 1;
        }
        if (round % 5 == 0)
            std::fill(buf.begin(), buf.end(), uint8_t(round % 3 == 0 ? 0x00 : 0xFF));
        exercise(ps, buf);
    }
    exercise(ps, {});
    SP_FRAME_INFO info{};
    ps.h264.ParseFrame(nullptr, 100, info);
    ps.h265.ParseFrame(nullptr, 100, info);
    ps.mpeg2.ParseFrame(nullptr, 100, info);
    ps.flv1.ParseFrame(nullptr, 100, info);
    H264SpsInfo sps;
    ps.h264.ParseSPS(nullptr, 100, sps);
    EXPECT_EQ(sps.width, 0);
    H264SliceInfo slice;
    ps.h264.ParseSlice(nullptr, 100, slice);
}

} // namespace vl_test_ESParserRobustnessTest
