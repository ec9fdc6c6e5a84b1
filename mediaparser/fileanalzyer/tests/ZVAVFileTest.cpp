// ZVAV recordings written by the system's own writer with AES-protected
// bodies: the analyzer indexes them as a stream-mode parse does, and reads
// the frames back decrypted with the key given to setKey, or as stored
// without one.
#include <gtest/gtest.h>

#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "streampackage/davpacket/DavPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ZVAVFileTest {

using namespace Zolva::StreamParser;
using Zolva::StreamPackage::CDavPacket;
using Zolva::StreamPackage::SGFrameInfo;
using Zolva::StreamPackage::SGOutputInfo;
using Zolva::TestSupport::CTempDir;
using FileTest::Bytes;

namespace {

const uint8_t kKey[16] = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                          0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};

int collect(SGOutputInfo* info, void* user)
{
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), info->data, info->data + info->length);
    return 1;
}

} // namespace

TEST(ZVAVFile, ProtectedFramesReadBackWithAndWithoutTheKey)
{
    CTempDir dir;
    auto frames = WriterTest::h264Frames(dir.path(), 12);
    ASSERT_GE(frames.size(), 10u);
    CDavPacket writer;
    Bytes file;
    writer.SetOutputCallback(&collect, &file);
    ASSERT_EQ(writer.SetEncryptKey(0, kKey, 16), 0);
    std::vector<Bytes> plain;
    std::vector<Bytes> stored;
    for (auto& f : frames) {
        plain.push_back(f.bytes);
        SGFrameInfo d{};
        Zolva::StreamPackage::buildFrameInfo(f.map, d);
        d.frame_pointer = f.bytes.data();
        d.frame_size = int32_t(f.bytes.size());
        // A region that starts off a block boundary and, for the small
        // frames, is cut at the body's end.
        d.encrypt_offset = 5;
        d.encrypt_length = 4000;
        ASSERT_EQ(writer.InputData(&d), 0);
        Zolva::StreamPackage::freeFrameInfo(d);
        stored.push_back(f.bytes);
    }
    const std::string path = dir.file("k.zvav");
    ASSERT_TRUE(FileTest::writeBytes(path, file));

    ReaderTest::Driver d(CStreamAnalyzer::createStreamAnalyzer(8));
    d.feedAll(file, 1 << 20);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), frames.size());

    for (bool withKey : {false, true}) {
        SCOPED_TRACE(withKey);
        std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(8));
        ASSERT_TRUE(a);
        if (withKey) {
            ASSERT_EQ(a->setKey(1, kKey, 16), 0);
        }
        FileTest::IndexRecorder rec;
        ASSERT_EQ(FileTest::indexFile(*a, path, rec), 0);
        ASSERT_EQ(rec.frames.size(), frames.size());
        int encrypted = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            FileTest::IndexedFrame got;
            ASSERT_EQ(FileTest::readBack(*a, int32_t(k), got), 0) << k;
            EXPECT_EQ(got.info.frametype, d.sink.frames[k].info.frametype) << k;
            EXPECT_EQ(got.info.framesubtype, d.sink.frames[k].info.framesubtype) << k;
            EXPECT_EQ(got.entry.bodyOffset, rec.frames[k].entry.bodyOffset) << k;
            encrypted += got.info.encrypttype == 1;
            EXPECT_EQ(got.body, withKey ? plain[k] : stored[k]) << k;
            // Reading twice decrypts the file's bytes again, not the last copy.
            FileTest::IndexedFrame again;
            ASSERT_EQ(FileTest::readBack(*a, int32_t(k), again), 0) << k;
            EXPECT_EQ(again.body, got.body) << k;
        }
        EXPECT_EQ(encrypted, int(frames.size()));
    }
    EXPECT_NE(plain, stored);
    FileTest::survivesDamage(
        [] {
            IFileAnalzyer* a = createFileAnalyzer(8);
            a->setKey(1, kKey, 16);
            return a;
        },
        file, dir.path());
}

} // namespace vl_test_ZVAVFileTest
