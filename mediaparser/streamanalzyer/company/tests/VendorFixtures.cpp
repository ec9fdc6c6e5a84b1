#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"

#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "streampackage/davpacket/DavPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace VendorFixtures {

namespace {

// Cuts Annex B bytes at every 00 00 01 (a leading zero of a four-byte code
// is not part of the unit before it).
std::vector<Nal> cutNals(const Bytes& d)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Nal> out;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : d.size();
        if (k + 1 < starts.size() && end > starts[k] && d[end - 1] == 0)
            --end;
        out.push_back(Nal{Bytes(d.begin() + long(starts[k]), d.begin() + long(end))});
    }
    return out;
}

} // namespace

std::vector<AccessUnit> h264AccessUnits(int frames)
{
    using namespace MediaTools;
    TempDir dir;
    const std::string out = dir.file("units.h264");
    int rc = 0;
    runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v " +
                   std::to_string(frames) +
                   " -c:v libx264 -bf 0 -g 6 -threads 1 -bsf:v filter_units=remove_types=6 -f h264 '" + out + "' 2>&1",
               &rc);
    std::vector<AccessUnit> units;
    if (rc != 0)
        return units;
    const Bytes data = readFile(out);
    for (const Unit& u : splitAnnexB(data, false)) {
        AccessUnit au;
        au.bytes.assign(data.begin() + long(u.offset), data.begin() + long(u.offset + u.length));
        au.nals = cutNals(au.bytes);
        units.push_back(std::move(au));
    }
    return units;
}

std::vector<Bytes> mpeg4Frames(int frames)
{
    using namespace MediaTools;
    TempDir dir;
    const std::string out = dir.file("units.m4v");
    int rc = 0;
    runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v " +
                   std::to_string(frames) + " -c:v mpeg4 -bf 0 -g 6 -threads 1 -f m4v '" + out + "' 2>&1",
               &rc);
    std::vector<Bytes> units;
    if (rc != 0)
        return units;
    const Bytes data = readFile(out);
    for (const Unit& u : splitMpeg4(data))
        units.emplace_back(data.begin() + long(u.offset), data.begin() + long(u.offset + u.length));
    return units;
}

Bytes annexB(const std::vector<Nal>& nals)
{
    Bytes out;
    for (const Nal& n : nals) {
        append(out, {0, 0, 0, 1});
        append(out, n.bytes);
    }
    return out;
}

std::vector<ReaderTest::Frame> runPieces(Zolva::StreamParser::IStreamAnalzyer* reader, const Bytes& data,
                                         const std::vector<size_t>& cuts, bool flush)
{
    ReaderTest::Driver d(reader);
    size_t from = 0;
    for (size_t cut : cuts) {
        d.feed(data.data() + from, cut - from);
        from = cut;
    }
    d.feed(data.data() + from, data.size() - from);
    if (flush)
        d.flush();
    return d.sink.frames;
}

Bytes starBlock(uint32_t baseTime, const std::vector<StarEntry>& entries, int16_t count)
{
    Bytes b = text("FGGF");
    putLE32(b, 0);
    putLE32(b, baseTime);
    putLE32(b, 0);
    putLE16(b, uint32_t(uint16_t(count ? count : int16_t(entries.size()))));
    putLE16(b, 0);
    for (const StarEntry& e : entries) {
        putLE32(b, e.size == 0xFFFFFFFFu ? uint32_t(e.data.size()) : e.size);
        putLE32(b, e.offset);
        append(b, text(e.tag));
        putLE16(b, 0);
        putLE16(b, 64);
        putLE16(b, 48);
        putLE16(b, e.kind);
    }
    for (const StarEntry& e : entries)
        append(b, e.data);
    return b;
}

Bytes starProgramStream(const Bytes& picture, uint64_t pts)
{
    Bytes ps = PsBuilder::packHeader(pts, 40);
    PsBuilder::append(ps, PsBuilder::streamMap({}, {{0x1B, 0xE0, {}}}));
    PsBuilder::Pes v;
    v.pts = pts;
    v.payload = picture;
    PsBuilder::append(ps, PsBuilder::pes(v));
    return ps;
}

Bytes starZvavFrame(const Bytes& picture)
{
    Zolva::StreamPackage::CDavPacket writer;
    EXPECT_EQ(writer.Init(), 0);
    WriterTest::Output out;
    out.attach(writer);
    Bytes body = picture;
    auto info = WriterTest::videoFrame(body, 2, 0, 1000, 25, 64, 48);
    EXPECT_EQ(writer.InputData(&info), 0);
    EXPECT_FALSE(out.bytes.empty());
    return out.bytes;
}

Bytes starLiyuanUnits(const AccessUnit& unit, Bytes* set)
{
    Bytes pps;
    for (const Nal& n : unit.nals)
        if (n.type() == 8)
            pps = annexB({n});
    EXPECT_FALSE(pps.empty());
    Bytes liyuan;
    putLE16(liyuan, uint32_t(pps.size()));
    append(liyuan, {0, 0});
    append(liyuan, pps);
    if (set)
        *set = pps;
    return liyuan;
}

} // namespace VendorFixtures
