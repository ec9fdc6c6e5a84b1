#include "mediaparser/tests/FileAnalyzerHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "tests/support/MediaTools.h"

using namespace Zolva::StreamParser;

namespace FileTest {

int IndexRecorder::onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*)
{
    IndexedFrame f;
    if (entry)
        f.entry = *entry;
    if (frame) {
        f.info = *frame;
        if (frame->frameptr && frame->framedatalen > 0)
            f.bytes.assign(frame->frameptr, frame->frameptr + frame->framedatalen);
        if (frame->bodyptr && frame->framebodylen > 0)
            f.body.assign(frame->bodyptr, frame->bodyptr + frame->framebodylen);
    }
    frames.push_back(std::move(f));
    return answer ? answer(frames.size() - 1) : 0;
}

int IndexRecorder::onFileInfo(SP_FILE_INFO* i)
{
    ++infoCalls;
    framesBeforeInfo = frames.size();
    if (i)
        info = *i;
    return 0;
}

int indexFile(IFileAnalzyer& analyzer, const std::string& path, IndexRecorder& recorder)
{
    FilePtr file = createFileManipulate(path.c_str(), IFileManipulate::modeRead);
    return analyzer.ParseFile(file, &recorder);
}

int readBack(IFileAnalzyer& analyzer, int32_t number, IndexedFrame& out)
{
    out = IndexedFrame();
    out.entry.indexNumber = number;
    const int r = analyzer.readFrame(&out.entry, &out.info, nullptr);
    if (r != 0)
        return r;
    if (out.info.frameptr && out.info.framedatalen > 0)
        out.bytes.assign(out.info.frameptr, out.info.frameptr + out.info.framedatalen);
    if (out.info.bodyptr && out.info.framebodylen > 0)
        out.body.assign(out.info.bodyptr, out.info.bodyptr + out.info.framebodylen);
    return 0;
}

bool ffmpeg(const std::string& arguments, const std::string& path)
{
    int rc = -1;
    // One encoder thread: the stream is the same whatever the cores.
    MediaTools::runCommand("ffmpeg -nostdin -v error -y " + arguments + " -threads 1 '" + path + "' 2>&1", &rc);
    return rc == 0 && !MediaTools::readFile(path).empty();
}

std::string decodedVideoMd5(const std::string& input, const std::string& options)
{
    const std::string out = MediaTools::runCommand("ffmpeg -nostdin -v error " + options + " -i '" + input +
                                                   "' -map 0:v:0 -fps_mode passthrough -f md5 - 2>/dev/null");
    return out;
}

bool writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

void putBE(Bytes& to, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        to.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
}

void putLE(Bytes& to, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
}

Bytes startCodes(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& u : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

void putLengthPrefixed(Bytes& to, const std::vector<Bytes>& units)
{
    for (const Bytes& u : units) {
        putBE(to, u.size(), 4);
        to.insert(to.end(), u.begin(), u.end());
    }
}

namespace {

void runDamaged(const std::function<IFileAnalzyer*()>& make, const std::string& path)
{
    std::unique_ptr<IFileAnalzyer> analyzer(make());
    ASSERT_TRUE(analyzer);
    IndexRecorder recorder;
    indexFile(*analyzer, path, recorder);
    int progress = -1;
    analyzer->getProgress(&progress);
    EXPECT_EQ(progress, 100);
    int32_t count = 0;
    analyzer->countByType(-1, &count);
    IndexedFrame f;
    for (int32_t n = -1; n <= count; ++n)
        readBack(*analyzer, n, f);
    for (size_t n = 0; n < recorder.frames.size(); ++n)
        readBack(*analyzer, int32_t(n), f);
}

} // namespace

void expectIndexedLikeParse(int32_t type, const Bytes& file, const std::vector<ReaderTest::Frame>& parsed,
                            const std::string& dir)
{
    SCOPED_TRACE("file analyzer of type " + std::to_string(type));
    std::vector<const ReaderTest::Frame*> indexed;
    for (const auto& f : parsed) {
        if (f.info.valid == 0 || f.info.valid == 4 || f.info.valid == 8)
            indexed.push_back(&f);
    }
    const std::string path = dir + "/indexed.bin";
    ASSERT_TRUE(writeBytes(path, file));
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(type));
    ASSERT_TRUE(analyzer);
    IndexRecorder recorder;
    ASSERT_EQ(indexFile(*analyzer, path, recorder), 0);
    ASSERT_EQ(recorder.frames.size(), indexed.size());
    for (size_t k = 0; k < indexed.size(); ++k) {
        IndexedFrame got;
        ASSERT_EQ(readBack(*analyzer, int32_t(k), got), 0) << k;
        EXPECT_EQ(got.info.frametype, indexed[k]->info.frametype) << k;
        EXPECT_EQ(got.info.framesubtype, indexed[k]->info.framesubtype) << k;
        EXPECT_EQ(got.bytes, indexed[k]->bytes) << k;
        EXPECT_EQ(got.body, indexed[k]->body) << k;
    }
}

void survivesDamage(const std::function<IFileAnalzyer*()>& make, const Bytes& file, const std::string& dir)
{
    const std::string path = dir + "/damaged.bin";
    std::mt19937 random(57);
    std::vector<Bytes> variants;
    for (size_t cut : {size_t(1), size_t(7), size_t(48), file.size() / 7, file.size() / 3, file.size() / 2,
                       file.size() - file.size() / 9, file.size() - 1})
        if (cut < file.size())
            variants.emplace_back(file.begin(), file.begin() + long(cut));
    for (int k = 0; k < 24 && !file.empty(); ++k) {
        Bytes v = file;
        // Flips concentrate on the first and last 4 KiB, where the
        // containers keep their headers and indexes.
        for (int flips = 0; flips < 1 + k % 4; ++flips) {
            size_t at = random() % v.size();
            if (k % 3 == 0)
                at = random() % std::min<size_t>(v.size(), 4096);
            else if (k % 3 == 1)
                at = v.size() - 1 - random() % std::min<size_t>(v.size(), 4096);
            v[at] ^= uint8_t(1u << (random() % 8));
        }
        variants.push_back(std::move(v));
    }
    for (int k = 0; k < 6 && file.size() > 64; ++k) {
        Bytes v = file;
        const size_t at = random() % (v.size() - 32);
        for (size_t i = at; i < at + 32; ++i)
            v[i] = k % 2 ? 0xFF : 0;
        variants.push_back(std::move(v));
    }
    for (size_t k = 0; k < variants.size(); ++k) {
        SCOPED_TRACE("damaged variant " + std::to_string(k));
        ASSERT_TRUE(writeBytes(path, variants[k]));
        runDamaged(make, path);
    }
}

} // namespace FileTest
