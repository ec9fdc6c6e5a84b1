// Kaer recordings as files: every frame read back holds the stored frame
// and behind it the payload its sub-packets carry, as the stream reader
// rebuilds it; a sub-packet of another frame number or past the frame's
// end contributes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/fileanalzyer/IndexList.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_KaerFileTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using Zolva::TestSupport::CTempDir;

namespace {

Bytes packet(uint16_t number, uint8_t kind, const Bytes& payload, int length = -1)
{
    Bytes p;
    putLE16(p, number);
    p.resize(8, 0);
    p.push_back(0);
    p.push_back(kind);
    putLE16(p, uint32_t(length >= 0 ? length : int(payload.size())));
    append(p, payload);
    return p;
}

} // namespace

TEST(KaerFile, FramesReadBackWithTheirRebuiltPayload)
{
    const auto units = h264AccessUnits(6);
    ASSERT_EQ(units.size(), 6u);
    Bytes stream = text("KAER");
    append(stream, {0x12, 0x34, 0x56});
    std::vector<Bytes> bodies;
    uint16_t number = 100;
    for (size_t k = 0; k < units.size(); ++k, ++number) {
        const Bytes au = annexB(units[k].nals);
        const size_t first = std::min<size_t>(au.size(), 40);
        append(stream, packet(number, 0x05, Bytes(au.begin(), au.begin() + long(first))));
        for (size_t off = first; off < au.size(); off += 36) {
            Bytes payload = {0, 0, 0, 1};
            append(payload, Bytes(au.begin() + long(off), au.begin() + long(std::min(au.size(), off + 36))));
            append(stream, packet(number, 0x85, payload));
        }
        bodies.push_back(au);
    }
    CTempDir dir;
    const std::string path = dir.file("k.kaer");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));

    ReaderTest::Driver d(CStreamAnalyzer::createStreamAnalyzer(148));
    d.feedAll(stream, 1 << 20);
    d.flush();

    std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(148));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->ParseFile(createFileManipulate(path.c_str(), 0), nullptr), 0);
    int32_t count = 0;
    ASSERT_EQ(a->countByType(-1, &count), 0);
    ASSERT_EQ(size_t(count), d.sink.frames.size());
    ASSERT_GE(count, 5);
    for (int32_t k = 0; k < count; ++k) {
        FrameIndexEntry e{};
        SP_FRAME_INFO f{};
        ASSERT_EQ(a->readFrameByNumber(k, &e, &f, nullptr), 0) << k;
        ASSERT_EQ(f.frametype, 1);
        EXPECT_EQ(Bytes(f.frameptr, f.frameptr + f.framedatalen), d.sink.frames[size_t(k)].bytes) << k;
        EXPECT_EQ(Bytes(f.bodyptr, f.bodyptr + f.framebodylen), bodies[size_t(k)]) << k;
        EXPECT_EQ(Bytes(f.bodyptr, f.bodyptr + f.framebodylen), d.sink.frames[size_t(k)].body) << k;
    }
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    EXPECT_NE(a->readFrameByNumber(count, &e, &f, nullptr), 0);
    FileTest::survivesDamage([] { return createFileAnalyzer(148); }, stream, dir.path());
}

} // namespace vl_test_KaerFileTest
