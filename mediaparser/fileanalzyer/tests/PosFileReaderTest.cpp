// The positioned reader: reads advance the position, seeks and skips move
// it only when the file takes the place, short reads at the end, and a
// reader without a file.
#include <gtest/gtest.h>

#include "mediaparser/fileanalzyer/PosFileReader.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_PosFileReaderTest {

using namespace Zolva::StreamParser;

TEST(PosFileReader, ReadsSeeksAndSkipsOverAFile)
{
    Zolva::TestSupport::CTempDir dir;
    FileTest::Bytes bytes;
    for (int i = 0; i < 40; ++i)
        bytes.push_back(uint8_t(i));
    const std::string path = dir.file("f.bin");
    ASSERT_TRUE(FileTest::writeBytes(path, bytes));
    FilePtr file = createFileManipulate(path.c_str(), IFileManipulate::modeRead);

    CPosFileReader r(file, 4);
    EXPECT_EQ(r.Position(), 4);
    EXPECT_EQ(r.FileSize(), 40);
    EXPECT_EQ(r.ReadUInt8(), 4);
    EXPECT_EQ(r.ReadUInt16Raw(), 0x0605);
    EXPECT_EQ(r.ReadUInt32Raw(), 0x0A090807u);
    EXPECT_EQ(r.ReadUInt64Raw(), 0x1211100F0E0D0C0Bull);
    EXPECT_EQ(r.Position(), 19);
    EXPECT_EQ(r.ReadUInt64ThenSkip(12), 0x1A19181716151413ull);
    EXPECT_EQ(r.Position(), 31);
    EXPECT_TRUE(r.Skip(-30));
    EXPECT_EQ(r.ReadUInt8(), 1);
    EXPECT_FALSE(r.Skip(-10));
    EXPECT_FALSE(r.Seek(-1));
    EXPECT_EQ(r.Position(), 2);

    // At the end: what is there, the rest zero.
    EXPECT_TRUE(r.Seek(38));
    EXPECT_EQ(r.ReadUInt32Raw(), 0x2726u);
    EXPECT_EQ(r.Position(), 40);
    uint8_t buf[8];
    EXPECT_EQ(r.Read(buf, 8), 0);
    EXPECT_TRUE(r.SeekToEnd());
    EXPECT_EQ(r.Position(), 40);

    CPosFileReader none(FilePtr(), 0);
    EXPECT_EQ(none.Read(buf, 8), 0);
    EXPECT_FALSE(none.Seek(0));
    EXPECT_FALSE(none.Skip(1));
    EXPECT_FALSE(none.SeekToEnd());
    EXPECT_EQ(none.ReadUInt32Raw(), 0u);
    EXPECT_EQ(none.Position(), 0);
}

} // namespace vl_test_PosFileReaderTest
