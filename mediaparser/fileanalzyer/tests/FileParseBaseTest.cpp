// The file parse base with a reader that cuts fixed-size frames: block
// reads and progress, stop, statistics, absolute offsets, frames read back
// (also from a file that shrank), ranges, and the analyzer factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/FileParseBase.h"
#include "tests/support/TestSupport.h"

namespace vl_test_FileParseBaseTest {

using namespace Zolva::StreamParser;
using Zolva::TestSupport::CTempDir;

namespace {

constexpr int kFrame = 1000;
constexpr int kHeader = 24;
constexpr int kDamaged = 7;

uint8_t fileByte(int64_t i)
{
    return uint8_t(i * 131 + (i >> 10));
}

std::string writeFile(const CTempDir& dir, int64_t size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int64_t i = 0; i < size; ++i)
        bytes[size_t(i)] = fileByte(i);
    const std::string path = dir.file("frames.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
    return path;
}

// Frame k of the fixture: audio every tenth, a key frame (rate 25) every
// fiftieth from frame 3 on, predicted video otherwise; frame 7 is damaged
// and claims more bytes than it has.
SP_FRAME_INFO kindOf(int k)
{
    SP_FRAME_INFO f{};
    f.framedatalen = kFrame;
    if (k % 10 == 9) {
        f.frametype = 2;
    } else {
        f.frametype = 1;
        f.framesubtype = k % 50 == 3 ? 0 : 1;
        f.rate = k % 50 == 3 ? 25 : 0;
    }
    if (k == kDamaged) {
        f.valid = 2;
        f.framedatalen = 5 * kFrame;
    }
    return f;
}

class ChunkReader : public IStreamAnalzyer {
public:
    int ParseData(CLogicData* data, IFrameCallBack* sink) override
    {
        int p = -1;
        owner->getProgress(&p);
        progressAtParse.push_back(p);
        if (stopInFirstBlock)
            owner->stop();
        int pos = 0;
        while (data->size() - pos >= kFrame) {
            SP_FRAME_INFO f = kindOf(m_next++);
            f.frameptr = data->getPointer(pos, kFrame);
            f.bodyptr = f.frameptr + kHeader;
            f.framebodylen = kFrame - kHeader;
            data->markFrame(pos + kHeader, pos);
            sink->OnFrame(&f, nullptr);
            pos += kFrame;
        }
        return data->consume(pos);
    }
    int FlushData(CLogicData*, IFrameCallBack*) override
    {
        owner->getProgress(&progressAtFlush);
        return 0;
    }
    int GetStreamType() override { return 8; }
    bool GetParam(const char*, int64_t*) override { return true; }
    bool SetOption(const char*, int64_t) override { return true; }
    int Init() override { return 0; }
    int SetEncryptKey(int, const uint8_t*, int) override { return 0; }

    CFileParseBase* owner = nullptr;
    bool stopInFirstBlock = false;
    std::vector<int> progressAtParse;
    int progressAtFlush = -1;

private:
    int m_next = 0;
};

class Recorder : public IIndexCallBack {
public:
    int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*) override
    {
        entries.push_back(*entry);
        // The bytes are the file's at the entry's offsets while the call lasts.
        for (int i = 0; i < frame->framedatalen; i += 97)
            EXPECT_EQ(frame->frameptr[i], fileByte(entry->frameOffset + i));
        EXPECT_EQ(frame->bodyptr - frame->frameptr, entry->bodyOffset - entry->frameOffset);
        return -1; // ignored
    }
    int onFileInfo(SP_FILE_INFO* i) override
    {
        ++infoCalls;
        info = *i;
        return 0;
    }
    std::vector<FrameIndexEntry> entries;
    int infoCalls = 0;
    SP_FILE_INFO info{};
};

struct Analyzer {
    Analyzer() : reader(new ChunkReader), base(reader) { reader->owner = &base; }
    ChunkReader* reader;
    CFileParseBase base;
};

void expectFrameBytes(CFileParseBase& base, int32_t number, int64_t frameOffset)
{
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    ASSERT_EQ(base.readFrameByNumber(number, &e, &f, nullptr), 0) << number;
    EXPECT_EQ(e.frameOffset, frameOffset);
    ASSERT_EQ(f.framedatalen, kFrame);
    EXPECT_EQ(f.bodyptr, f.frameptr + kHeader);
    for (int i = 0; i < kFrame; ++i)
        ASSERT_EQ(f.frameptr[i], fileByte(frameOffset + i)) << number << " at " << i;
}

} // namespace

TEST(FileParseBase, IndexesInMegabyteBlocksWithProgressStatisticsAndOffsets)
{
    CTempDir dir;
    const int64_t size = 3 * 1024 * 1024 + 10;
    const std::string path = writeFile(dir, size);
    Analyzer a;
    Recorder rec;
    int progress = -1;
    EXPECT_EQ(a.base.getProgress(&progress), 0);
    EXPECT_EQ(progress, 0);
    ASSERT_EQ(a.base.ParseFile(createFileManipulate(path.c_str(), 0), &rec), 0);

    // Four blocks; the progress seen by each block is the one after the
    // block before it, and stays below 100 until the run is done.
    EXPECT_EQ(a.reader->progressAtParse, (std::vector<int>{0, 33, 66, 99}));
    EXPECT_EQ(a.reader->progressAtFlush, 99);
    EXPECT_EQ(a.base.getProgress(&progress), 0);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(a.base.getProgress(nullptr), 6);

    // Expected statistics of the fixture.
    const int frames = int(size / kFrame);
    SP_FILE_INFO want{};
    want.filelength = uint32_t(size);
    want.maxframesize = 5 * kFrame;
    int32_t rate = 0;
    uint32_t durationMs = 0;
    std::vector<int64_t> offsets;
    for (int k = 0; k < frames; ++k) {
        const SP_FRAME_INFO f = kindOf(k);
        if (f.valid != 0)
            continue;
        offsets.push_back(int64_t(k) * kFrame);
        ++want.framecount;
        if (f.frametype == 2) {
            ++want.audiocount;
            continue;
        }
        ++want.videocount;
        if (f.framesubtype == 0) {
            ++want.keyframecount;
            rate = f.rate;
        }
        if (rate > 0)
            durationMs += uint32_t(1000 / rate);
    }
    want.fileduration = durationMs / 1000;
    ASSERT_EQ(rec.infoCalls, 1);
    const SP_FILE_INFO& got = rec.info;
    EXPECT_EQ(got.filelength, want.filelength);
    EXPECT_EQ(got.framecount, want.framecount);
    EXPECT_EQ(got.videocount, want.videocount);
    EXPECT_EQ(got.audiocount, want.audiocount);
    EXPECT_EQ(got.keyframecount, want.keyframecount);
    EXPECT_EQ(got.maxframesize, want.maxframesize);
    EXPECT_EQ(got.fileduration, want.fileduration);
    EXPECT_EQ(got.createtime, 0u);

    // The damaged frame is neither indexed nor reported; every other frame
    // has its absolute offsets, also across block boundaries.
    ASSERT_EQ(rec.entries.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        ASSERT_EQ(rec.entries[i].indexNumber, int32_t(i));
        ASSERT_EQ(rec.entries[i].frameOffset, offsets[i]);
        ASSERT_EQ(rec.entries[i].bodyOffset, offsets[i] + kHeader);
    }
    const int32_t last = int32_t(offsets.size()) - 1;
    for (int32_t n : {0, kDamaged - 1, kDamaged, 1048, last})
        expectFrameBytes(a.base, n, offsets[size_t(n)]);
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    EXPECT_EQ(a.base.readFrameByNumber(last + 1, &e, &f, nullptr), 17);
    e.indexNumber = last + 1;
    EXPECT_EQ(a.base.readFrame(&e, &f, nullptr), 17);
    EXPECT_EQ(a.base.readFrame(nullptr, &f, nullptr), 6);
    int32_t keys = -1;
    EXPECT_EQ(a.base.countByType(1, &keys), 0);
    EXPECT_EQ(uint32_t(keys), want.keyframecount);
}

TEST(FileParseBase, StopEndsBeforeTheNextBlockAndStillReportsTheFile)
{
    CTempDir dir;
    const std::string path = writeFile(dir, 3 * 1024 * 1024 + 10);
    Analyzer a;
    a.reader->stopInFirstBlock = true;
    Recorder rec;
    EXPECT_EQ(a.base.ParseFile(createFileManipulate(path.c_str(), 0), &rec), 0);
    EXPECT_EQ(a.reader->progressAtParse.size(), 1u);
    EXPECT_EQ(rec.infoCalls, 1);
    EXPECT_EQ(rec.entries.size(), size_t(1024 * 1024 / kFrame) - 1);
    int progress = 0;
    a.base.getProgress(&progress);
    EXPECT_EQ(progress, 100);
}

TEST(FileParseBase, EmptyFileAndNoFile)
{
    CTempDir dir;
    const std::string path = writeFile(dir, 0);
    Analyzer a;
    Recorder rec;
    EXPECT_EQ(a.base.ParseFile(FilePtr(), &rec), 6);
    EXPECT_EQ(a.base.ParseFile(createFileManipulate(path.c_str(), 0), &rec), 0);
    EXPECT_TRUE(a.reader->progressAtParse.empty());
    ASSERT_EQ(rec.infoCalls, 1);
    EXPECT_EQ(rec.info.filelength, 0u);
    EXPECT_EQ(rec.info.framecount, 0u);
    int progress = 0;
    a.base.getProgress(&progress);
    EXPECT_EQ(progress, 100);
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    EXPECT_EQ(a.base.readFrameByNumber(0, &e, &f, nullptr), 14);
}

TEST(FileParseBase, AFrameTheFileNoLongerHoldsFailsToRead)
{
    CTempDir dir;
    const std::string path = writeFile(dir, 10 * kFrame);
    Analyzer a;
    ASSERT_EQ(a.base.ParseFile(createFileManipulate(path.c_str(), 0), nullptr), 0);
    std::filesystem::resize_file(path, 5 * kFrame + 500);
    // Frame 4 is still whole; frames 5 and 6 now reach past the end.
    expectFrameBytes(a.base, 4, 4 * kFrame);
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    EXPECT_EQ(a.base.readFrameByNumber(5, &e, &f, nullptr), kSPReadFailed);
    EXPECT_EQ(a.base.readFrameByNumber(6, &e, &f, nullptr), kSPReadFailed);
}

TEST(FileParseBase, RangeKeepsAbsoluteOffsetsAndReportsNoFileInformation)
{
    CTempDir dir;
    const std::string path = writeFile(dir, 20 * kFrame);
    Analyzer a;
    Recorder rec;
    ASSERT_EQ(a.base.ParseRange(createFileManipulate(path.c_str(), 0), &rec, 2 * kFrame + 10, 5 * kFrame), 0);
    EXPECT_EQ(rec.infoCalls, 0);
    ASSERT_EQ(rec.entries.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rec.entries[size_t(i)].frameOffset, 2 * kFrame + 10 + int64_t(i) * kFrame);
        expectFrameBytes(a.base, i, 2 * kFrame + 10 + int64_t(i) * kFrame);
    }
    EXPECT_EQ(a.base.ParseRange(createFileManipulate(path.c_str(), 0), &rec, -1, 10), 6);
}

TEST(FileAnalyzerFactory, MakesANewAnalyzerPerCallAndNoneForTypesWithout)
{
    EXPECT_EQ(createFileAnalyzer(0), nullptr);
    EXPECT_EQ(createFileAnalyzer(7), nullptr); // program streams have no file analyzer
    std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(8));
    std::unique_ptr<IFileAnalzyer> b(createFileAnalyzer(8));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(dynamic_cast<CFileParseBase*>(a.get()), nullptr);
}

} // namespace vl_test_FileParseBaseTest
