// The MP4 analyzer against files made by ffmpeg (MP4, MOV and 3GP with
// H.264, H.265, MPEG-4, H.263 and Motion JPEG video, AAC, MP3 and A-law
// audio): per track the frames are ffprobe's packets (offset, size with the
// prefix the analyzer adds, decode time, key flag), both tracks merge in
// decode-time order, the video frames decode like the file, the AAC frames
// are ffmpeg's ADTS stream. Then patched copies of a file: no sync table,
// 64-bit chunk offsets and box sizes, version-1 headers, junk in front,
// boxes that end the search, a multi-unit H.265 configuration; and damaged
// copies.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/mp4/tests/Mp4BoxTree.h"
#include "tests/support/MediaTools.h"

namespace vl_test_Mp4FileFfmpegTest {
namespace {

using namespace Zolva::StreamParser;
using namespace FileTest;
using namespace Mp4Test;

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t), void (*)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void*);
}
#endif

constexpr int64_t kGiB = int64_t(1) << 30;

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer an address-space limit cannot be set (its
// shadow memory alone takes far more): the allocator's hooks measure the
// largest amount of heap the job holds at once instead.
std::atomic<bool> g_measuring{false};
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void onMalloc(const volatile void*, size_t n)
{
    if (!g_measuring.load(std::memory_order_relaxed))
        return;
    const int64_t live = g_live.fetch_add(int64_t(n)) + int64_t(n);
    int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

void onFree(const volatile void* p)
{
    if (g_measuring.load(std::memory_order_relaxed))
        g_live.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)));
}
#endif

// Runs `job` as if the process had only a gigabyte of address space: its
// result; -1 when it could not run or died there, 97 when it threw, 98 or
// -1 when it held half a gigabyte or more at once.
int runWithinAGigabyte(const std::function<int()>& job)
{
#if defined(__SANITIZE_ADDRESS__)
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!hooked)
        return -1;
    g_live = 0;
    g_peak = 0;
    g_measuring = true;
    const int r = job();
    g_measuring = false;
    return g_peak.load() < kGiB / 2 ? r : -1;
#else
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // A job that catches its failed allocations would pass the limit;
        // the memory it touched tells.
        const rlimit limit{rlim_t(kGiB), rlim_t(kGiB)};
        rusage before{};
        if (setrlimit(RLIMIT_AS, &limit) != 0 || getrusage(RUSAGE_SELF, &before) != 0)
            _exit(99);
        // Nothing may leave the child but its exit code.
        int r = 97;
        try {
            r = job();
        } catch (...) {
            _exit(97);
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        _exit(int64_t(after.ru_maxrss - before.ru_maxrss) * 1024 < kGiB / 2 ? r : 98);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#endif
}

const char* const kSources = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4";

struct Variant {
    const char* name;
    const char* file;
    const char* codecs;
    const char* rawFormat; // the video's elementary-stream format for ffmpeg
    int32_t videoType;
    int32_t audioType;
    bool keyPrefix; // key frames get the track's configuration in front
};

const Variant kH264Aac = {"h264 aac", "a.mp4", "-c:v libx264 -g 25 -bf 0 -c:a aac", "h264", 4, 26, true};

struct Indexed {
    int result = -1;
    IndexRecorder recorder;
    std::vector<const IndexedFrame*> video;
    std::vector<const IndexedFrame*> audio;
};

std::unique_ptr<Indexed> indexMp4(IFileAnalzyer& analyzer, const std::string& path)
{
    std::unique_ptr<Indexed> out(new Indexed);
    out->result = indexFile(analyzer, path, out->recorder);
    for (const IndexedFrame& f : out->recorder.frames)
        (f.info.frametype == 1 ? out->video : out->audio).push_back(&f);
    return out;
}

// What a test compares between two indexes of the same media.
struct Summary {
    int64_t offset;
    int32_t length;
    int32_t timestamp;
    int32_t type;
    int32_t subType;
    bool operator==(const Summary& o) const
    {
        return offset == o.offset && length == o.length && timestamp == o.timestamp && type == o.type &&
               subType == o.subType;
    }
};

std::vector<Summary> summary(const IndexRecorder& r, int64_t shift = 0)
{
    std::vector<Summary> s;
    for (const IndexedFrame& f : r.frames)
        s.push_back({f.entry.frameOffset - shift, f.info.framedatalen, f.info.timestamp, f.info.frametype,
                     f.info.framesubtype});
    return s;
}

int subTypeOf(char pictType)
{
    return pictType == 'I' ? 0 : pictType == 'P' ? 1 : pictType == 'B' ? 2 : -1;
}

class Mp4FileFfmpeg : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void SetUp() override
    {
        if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg not installed";
    }

    std::string make(const Variant& v, const std::string& extra = "")
    {
        const std::string path = m_dir.file(v.file);
        EXPECT_TRUE(ffmpeg(std::string(kSources) + " " + v.codecs + " " + extra, path)) << v.name;
        return path;
    }

    // Everything ffprobe and ffmpeg can tell about the file's frames.
    void checkAgainstFfmpeg(const Variant& v, const std::string& path)
    {
        SCOPED_TRACE(v.name);
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
        ASSERT_TRUE(analyzer);
        std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
        ASSERT_EQ(ix->result, 0);
        const IndexRecorder& rec = ix->recorder;
        ASSERT_EQ(rec.infoCalls, 1);
        EXPECT_EQ(rec.framesBeforeInfo, 0u);
        int progress = -1;
        analyzer->getProgress(&progress);
        EXPECT_EQ(progress, 100);

        std::vector<MediaTools::StreamPacket> packets[2];
        for (const MediaTools::StreamPacket& p : MediaTools::probeAllPackets(path))
            if (p.kind == 'v' || p.kind == 'a')
                packets[p.kind == 'v' ? 0 : 1].push_back(p);
        ASSERT_EQ(ix->video.size(), packets[0].size());
        ASSERT_EQ(ix->audio.size(), packets[1].size());
        EXPECT_EQ(rec.info.videocount, packets[0].size());
        EXPECT_EQ(rec.info.audiocount, packets[1].size());
        EXPECT_EQ(rec.info.framecount, rec.frames.size());
        EXPECT_EQ(rec.info.filelength, MediaTools::readFile(path).size());

        // Decode-time order over both tracks, video first on equal times.
        for (size_t k = 0; k + 1 < rec.frames.size(); ++k) {
            const SP_FRAME_INFO& a = rec.frames[k].info;
            const SP_FRAME_INFO& b = rec.frames[k + 1].info;
            EXPECT_TRUE(a.timestamp < b.timestamp || (a.timestamp == b.timestamp && a.frametype <= b.frametype))
                << k;
        }

        int32_t prefix = -1;
        int32_t keyFrames = 0;
        Bytes video;
        for (size_t k = 0; k < ix->video.size(); ++k) {
            SCOPED_TRACE("video " + std::to_string(k));
            const IndexedFrame& f = *ix->video[k];
            const MediaTools::StreamPacket& p = packets[0][k];
            EXPECT_EQ(f.entry.frameOffset, p.pos);
            EXPECT_EQ(f.entry.bodyOffset, p.pos);
            EXPECT_EQ(f.info.timestamp, p.dtsMs);
            EXPECT_EQ(f.info.streamtype, 15);
            EXPECT_EQ(f.info.encodetype, v.videoType);
            EXPECT_EQ(f.info.valid, 0);
            EXPECT_EQ(f.info.frameseq, int32_t(k + 1));
            EXPECT_EQ(f.info.deinterlace, 2);
            EXPECT_GT(f.info.width, 0);
            if (v.videoType == 3) {
                EXPECT_EQ(f.info.framesubtype, 8);
                EXPECT_EQ(f.info.framedatalen, p.size);
            } else {
                EXPECT_EQ(f.info.framesubtype == 0, p.key);
            }
            if (f.info.framesubtype == 0) {
                ++keyFrames;
                if (prefix < 0)
                    prefix = f.info.framedatalen - p.size;
                EXPECT_EQ(f.info.framedatalen - p.size, prefix);
            } else if (v.videoType != 3) {
                EXPECT_EQ(f.info.framedatalen, p.size);
            }
            EXPECT_LE(uint32_t(f.info.framedatalen), rec.info.maxframesize);
            ASSERT_EQ(f.bytes.size(), size_t(f.info.framedatalen));
            video.insert(video.end(), f.bytes.begin(), f.bytes.end());
        }
        if (v.videoType != 3) {
            EXPECT_EQ(prefix > 0, v.keyPrefix);
        }

        Bytes audio;
        for (size_t k = 0; k < ix->audio.size(); ++k) {
            SCOPED_TRACE("audio " + std::to_string(k));
            const IndexedFrame& f = *ix->audio[k];
            const MediaTools::StreamPacket& p = packets[1][k];
            EXPECT_EQ(f.entry.frameOffset, p.pos);
            EXPECT_EQ(f.info.timestamp, p.dtsMs);
            EXPECT_EQ(f.info.encodetype, v.audioType);
            EXPECT_EQ(f.info.samplespersec, 48000);
            // MP4 sample entries always say two channels; the AAC
            // configuration tells.
            if (v.audioType == 26) {
                EXPECT_EQ(f.info.channels, 1);
            }
            EXPECT_EQ(f.info.framedatalen, p.size + (v.audioType == 26 ? 7 : 0));
            audio.insert(audio.end(), f.bytes.begin(), f.bytes.end());
        }

        // Every frame reads back as indexed.
        for (size_t n = 0; n < rec.frames.size(); ++n) {
            IndexedFrame back;
            ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0) << n;
            EXPECT_EQ(back.entry.indexNumber, int32_t(n));
            EXPECT_EQ(back.entry.frameOffset, rec.frames[n].entry.frameOffset);
            EXPECT_EQ(back.info.framesubtype, rec.frames[n].info.framesubtype);
            EXPECT_EQ(back.info.year, rec.frames[n].info.year);
            EXPECT_EQ(back.info.second, rec.frames[n].info.second);
            ASSERT_TRUE(back.bytes == rec.frames[n].bytes) << n;
        }
        IndexedFrame none;
        EXPECT_EQ(readBack(*analyzer, int32_t(rec.frames.size()), none), -1);

        int32_t count = -1;
        EXPECT_EQ(analyzer->countByType(1, &count), 0);
        EXPECT_EQ(count, v.videoType == 3 ? 0 : keyFrames);
        EXPECT_EQ(analyzer->countByType(8, &count), 0);
        EXPECT_EQ(count, int32_t(ix->audio.size()));
        FrameIndexEntry entries[3];
        SP_FRAME_INFO frames[3];
        EXPECT_EQ(analyzer->getIndexesByType(-1, entries, frames, 3, &count), 0);
        ASSERT_EQ(count, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(entries[k].indexNumber, k);
            EXPECT_EQ(frames[k].framedatalen, rec.frames[size_t(k)].info.framedatalen);
        }

        const std::string raw = m_dir.file(std::string("video.") + v.rawFormat);
        ASSERT_TRUE(writeBytes(raw, video));
        const std::string want = decodedVideoMd5(path, "-ignore_editlist 1");
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(decodedVideoMd5(raw, std::string("-f ") + v.rawFormat), want);
        if (v.audioType == 26) {
            const std::string adts = m_dir.file("audio.aac");
            int rc = -1;
            MediaTools::runCommand("ffmpeg -nostdin -v error -y -ignore_editlist 1 -i '" + path +
                                       "' -map 0:a -c copy -f adts '" + adts + "'",
                                   &rc);
            ASSERT_EQ(rc, 0);
            EXPECT_TRUE(audio == MediaTools::readFile(adts));
        }
    }

    MediaTools::TempDir m_dir;
};

TEST_F(Mp4FileFfmpeg, FramesAreFfprobesPacketsAndDecodeLikeTheFile)
{
    const Variant kVariants[] = {
        kH264Aac,
        {"b-frames", "b.mp4", "-c:v libx264 -g 25 -bf 2 -c:a aac", "h264", 4, 26, true},
        {"mpeg4", "m.mp4", "-c:v mpeg4 -g 25 -c:a aac", "m4v", 1, 26, true},
        {"h265", "h.mp4", "-c:v libx265 -tag:v hvc1 -x265-params log-level=none:keyint=25 -c:a aac", "hevc", 12,
         26, true},
        {"mp3 in mp4", "3.mp4", "-c:v libx264 -g 25 -bf 0 -c:a libmp3lame", "h264", 4, 33, true},
        {"mov mjpeg mp3", "j.mov", "-c:v mjpeg -c:a libmp3lame", "mjpeg", 3, 33, false},
        {"3gp h263", "h.3gp", "-s 176x144 -c:v h263 -g 25 -c:a aac", "h263", 35, 26, false},
    };
    for (const Variant& v : kVariants)
        checkAgainstFfmpeg(v, make(v));
    checkAgainstFfmpeg({"faststart", "f.mp4", kH264Aac.codecs, "h264", 4, 26, true},
                       make({"faststart", "f.mp4", kH264Aac.codecs, "h264", 4, 26, true}, "-movflags +faststart"));
}

TEST_F(Mp4FileFfmpeg, ALawInMovIsOneFramePerSample)
{
    const std::string path = m_dir.file("alaw.mov");
    ASSERT_TRUE(ffmpeg("-f lavfi -i sine=sample_rate=8000 -t 1 -c:a pcm_alaw", path));
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
    std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
    ASSERT_EQ(ix->result, 0);
    std::vector<int64_t> want;
    for (const MediaTools::StreamPacket& p : MediaTools::probeAllPackets(path))
        for (int i = 0; i < p.size; ++i)
            want.push_back(p.pos + i);
    ASSERT_EQ(ix->audio.size(), want.size());
    EXPECT_TRUE(ix->video.empty());
    for (size_t k = 0; k < want.size(); ++k) {
        const IndexedFrame& f = *ix->audio[k];
        ASSERT_EQ(f.entry.frameOffset, want[k]) << k;
        ASSERT_EQ(f.info.framedatalen, 1);
        ASSERT_EQ(f.info.encodetype, 14);
        ASSERT_EQ(f.info.timestamp, int32_t(k / 8)) << k;
    }
    EXPECT_EQ(ix->recorder.info.maxframesize, 8u);
}

TEST_F(Mp4FileFfmpeg, PatchedFilesIndexAsTheirOriginal)
{
    const std::string basePath = make(kH264Aac);
    const Bytes base = MediaTools::readFile(basePath);
    std::unique_ptr<IFileAnalzyer> first(createFileAnalyzer(15));
    std::unique_ptr<Indexed> original = indexMp4(*first, basePath);
    ASSERT_EQ(original->result, 0);
    const std::vector<Summary> want = summary(original->recorder);
    // ffmpeg's layout: ftyp, an 8-byte "free" that leaves room for a
    // 64-bit mdat size, mdat, moov.
    const std::vector<Box> boxes = parseBoxes(base.data(), base.size());
    ASSERT_EQ(boxes.size(), 4u);
    ASSERT_EQ(boxes[1].type, "free");
    ASSERT_EQ(boxes[2].type, "mdat");
    const size_t freeAt = 8 + boxes[0].payload.size();
    constexpr uint64_t kCreation = 3786912000ull; // 2024-01-01 00:00:00 UTC, counted from 1904

    struct Case {
        const char* name;
        std::function<Bytes()> patch;
        int64_t shift;
        bool version1;
    };
    const Case kCases[] = {
        {"64-bit chunk offsets",
         [&] {
             std::vector<Box> b = boxes;
             forEach(b, "stco", [](Box& stco) {
                 Bytes p(stco.payload.begin(), stco.payload.begin() + 8);
                 for (size_t at = 8; at + 4 <= stco.payload.size(); at += 4)
                     putBE(p, be(&stco.payload[at], 4), 8);
                 stco.type = "co64";
                 stco.payload = p;
             });
             return serialize(b);
         },
         0, false},
        {"version-1 movie and media headers",
         [&] {
             std::vector<Box> b = boxes;
             for (const char* type : {"mvhd", "mdhd"}) {
                 forEach(b, type, [](Box& h) {
                     const Bytes& v0 = h.payload;
                     Bytes p{1, v0[1], v0[2], v0[3]};
                     putBE(p, kCreation, 8);
                     putBE(p, kCreation, 8);
                     p.insert(p.end(), v0.begin() + 12, v0.begin() + 16); // time scale
                     putBE(p, be(&v0[16], 4), 8);
                     p.insert(p.end(), v0.begin() + 20, v0.end());
                     h.payload = p;
                 });
             }
             return serialize(b);
         },
         0, true},
        {"a 64-bit mdat size",
         [&] {
             Bytes b = base;
             const uint64_t mdatSize = be(&b[freeAt + 8], 4) + 8;
             Bytes header;
             putBE(header, 1, 4);
             header.insert(header.end(), {'m', 'd', 'a', 't'});
             putBE(header, mdatSize, 8);
             std::copy(header.begin(), header.end(), b.begin() + long(freeAt));
             return b;
         },
         0, false},
        {"junk in front of the first box",
         [&] {
             std::vector<Box> b = boxes;
             forEach(b, "stco", [](Box& stco) {
                 for (size_t at = 8; at + 4 <= stco.payload.size(); at += 4) {
                     Bytes v;
                     putBE(v, be(&stco.payload[at], 4) + 3000, 4);
                     std::copy(v.begin(), v.end(), stco.payload.begin() + long(at));
                 }
             });
             Bytes out(3000, 0xAB);
             const Bytes rest = serialize(b);
             out.insert(out.end(), rest.begin(), rest.end());
             return out;
         },
         3000, false},
        {"a movie box declared beyond the end of the file",
         [&] {
             Bytes b = base;
             const size_t moovAt = base.size() - serialize({boxes[3]}).size();
             b[moovAt] = 0x7F;
             return b;
         },
         0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file("patched.mp4");
        ASSERT_TRUE(writeBytes(path, c.patch()));
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
        std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
        ASSERT_EQ(ix->result, 0);
        EXPECT_TRUE(summary(ix->recorder, c.shift) == want);
        for (size_t n = 0; n < want.size(); n += 17) {
            IndexedFrame back;
            ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0);
            EXPECT_TRUE(back.bytes == original->recorder.frames[n].bytes) << n;
        }
        const IndexedFrame& later = ix->recorder.frames.back();
        if (c.version1) {
            EXPECT_EQ(ix->recorder.info.createtime, uint32_t(kCreation));
            EXPECT_EQ(later.info.year, 2024);
            EXPECT_EQ(later.info.month, 1);
            EXPECT_EQ(later.info.day, 1);
            EXPECT_EQ(later.info.second, later.info.timestamp / 1000);
        } else {
            EXPECT_EQ(later.info.year, original->recorder.frames.back().info.year);
        }
    }
}

TEST_F(Mp4FileFfmpeg, WithoutSyncTableTheVideoTellsItsKeyFrames)
{
    const std::string basePath = make(kH264Aac);
    Bytes b = MediaTools::readFile(basePath);
    const std::vector<MediaTools::ProbeFrame> pictures = MediaTools::probeFrames(basePath);
    std::unique_ptr<IFileAnalzyer> first(createFileAnalyzer(15));
    std::unique_ptr<Indexed> original = indexMp4(*first, basePath);
    // The video track's sync table is renamed out of the way.
    const auto stss = std::search(b.begin(), b.end(), std::begin("stss"), std::end("stss") - 1);
    ASSERT_NE(stss, b.end());
    *stss = 'x';
    const std::string path = m_dir.file("nosync.mp4");
    ASSERT_TRUE(writeBytes(path, b));

    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
    std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
    ASSERT_EQ(ix->result, 0);
    ASSERT_EQ(ix->video.size(), pictures.size());
    int32_t keys = 0;
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(k);
        const IndexedFrame& f = *ix->video[k];
        EXPECT_EQ(f.info.framesubtype, subTypeOf(pictures[k].type));
        EXPECT_EQ(f.info.valid, 0);
        keys += f.info.framesubtype == 0;
        // Key frames get their parameter sets as with the sync table.
        EXPECT_TRUE(f.bytes == original->video[k]->bytes);
        IndexedFrame back;
        ASSERT_EQ(readBack(*analyzer, f.entry.indexNumber, back), 0);
        EXPECT_EQ(back.info.framesubtype, f.info.framesubtype);
        EXPECT_TRUE(back.bytes == f.bytes);
    }
    int32_t count = -1;
    EXPECT_EQ(analyzer->countByType(1, &count), 0);
    EXPECT_EQ(count, keys);
    EXPECT_EQ(keys, 4);
}

TEST_F(Mp4FileFfmpeg, FilesWithoutAUsableMovieBoxEndWithAFormatError)
{
    const Bytes base = MediaTools::readFile(make(kH264Aac));
    const std::vector<Box> boxes = parseBoxes(base.data(), base.size());
    ASSERT_EQ(boxes.size(), 4u);
    const size_t freeAt = 8 + boxes[0].payload.size();
    const size_t moovAt = base.size() - serialize({boxes[3]}).size();
    const struct {
        const char* name;
        std::function<void(Bytes&)> patch;
    } kCases[] = {
        {"no movie box", [&](Bytes& b) { b[moovAt + 4] = 'x'; }},
        {"a box smaller than its header", [&](Bytes& b) { b[freeAt + 3] = 4; }},
        {"a 64-bit size below 16", [&](Bytes& b) {
             b[freeAt + 3] = 1;
             b[freeAt + 15] = 9;
         }},
        {"a movie box smaller than its header", [&](Bytes& b) {
             b[moovAt] = b[moovAt + 1] = b[moovAt + 2] = 0;
             b[moovAt + 3] = 7;
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes b = base;
        c.patch(b);
        const std::string path = m_dir.file("broken.mp4");
        ASSERT_TRUE(writeBytes(path, b));
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
        IndexRecorder rec;
        EXPECT_EQ(indexFile(*analyzer, path, rec), 9);
        EXPECT_EQ(rec.infoCalls, 0);
        EXPECT_TRUE(rec.frames.empty());
        int progress = -1;
        analyzer->getProgress(&progress);
        EXPECT_EQ(progress, 100);
    }
}

TEST_F(Mp4FileFfmpeg, AnH265ConfigurationWithSeveralUnitsPerArray)
{
    const Variant hevc = {"h265", "h.mp4", "-c:v libx265 -tag:v hvc1 -x265-params log-level=none:keyint=25 -an",
                          "hevc", 12, 0, true};
    const std::string basePath = make(hevc);
    std::unique_ptr<IFileAnalzyer> first(createFileAnalyzer(15));
    std::unique_ptr<Indexed> original = indexMp4(*first, basePath);
    ASSERT_EQ(original->result, 0);
    const std::vector<MediaTools::StreamPacket> packets = MediaTools::probeAllPackets(basePath);
    const IndexedFrame& key = *original->video[0];
    const size_t prefix = size_t(key.info.framedatalen - packets[0].size);
    // The configuration as start-code units: VPS, SPS, PPS and x265's SEI.
    std::vector<Bytes> units;
    for (size_t at = 0; at < prefix;) {
        size_t next = at + 4;
        while (next + 4 <= prefix && !(key.bytes[next] == 0 && key.bytes[next + 1] == 0 &&
                                        key.bytes[next + 2] == 0 && key.bytes[next + 3] == 1))
            ++next;
        if (next + 4 > prefix)
            next = prefix;
        units.emplace_back(key.bytes.begin() + long(at), key.bytes.begin() + long(next));
        at = next;
    }
    ASSERT_GE(units.size(), 3u);

    // The SPS array gets a second copy of its unit.
    std::vector<Box> boxes;
    Bytes file = MediaTools::readFile(basePath);
    boxes = parseBoxes(file.data(), file.size());
    bool patched = false;
    forEach(boxes, "stsd", [&](Box& stsd) {
        Bytes& p = stsd.payload;
        const auto hvcc = std::search(p.begin(), p.end(), std::begin("hvcC"), std::end("hvcC") - 1);
        if (hvcc == p.end())
            return;
        const size_t start = size_t(hvcc - p.begin()) - 4;
        const size_t size = size_t(be(&p[start], 4));
        Bytes box(p.begin() + long(start), p.begin() + long(start + 31));
        size_t at = start + 31;
        for (int a = 0; a < p[start + 30]; ++a) {
            const int type = p[at] & 0x3F;
            const size_t length = size_t(be(&p[at + 3], 2));
            Bytes nal(p.begin() + long(at + 5), p.begin() + long(at + 5 + length));
            box.push_back(p[at]);
            putBE(box, type == 33 ? 2 : 1, 2);
            for (int copies = 0; copies < (type == 33 ? 2 : 1); ++copies) {
                putBE(box, length, 2);
                box.insert(box.end(), nal.begin(), nal.end());
            }
            at += 5 + length;
        }
        ASSERT_EQ(at, start + size);
        Bytes sized;
        putBE(sized, box.size(), 4);
        std::copy(sized.begin(), sized.end(), box.begin());
        const size_t grown = box.size() - size;
        p.erase(p.begin() + long(start), p.begin() + long(start + size));
        p.insert(p.begin() + long(start), box.begin(), box.end());
        Bytes entrySize;
        putBE(entrySize, be(&p[8], 4) + grown, 4);
        std::copy(entrySize.begin(), entrySize.end(), p.begin() + 8);
        patched = true;
    });
    ASSERT_TRUE(patched);
    const std::string path = m_dir.file("twosps.mp4");
    ASSERT_TRUE(writeBytes(path, serialize(boxes)));

    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
    std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
    ASSERT_EQ(ix->result, 0);
    Bytes want;
    for (const Bytes& u : units)
        for (int copies = 0; copies < (((u[4] >> 1) & 0x3F) == 33 ? 2 : 1); ++copies)
            want.insert(want.end(), u.begin(), u.end());
    ASSERT_EQ(ix->video.size(), original->video.size());
    for (size_t k = 0; k < ix->video.size(); ++k) {
        const IndexedFrame& f = *ix->video[k];
        const Bytes& sample = original->video[k]->bytes;
        if (f.info.framesubtype != 0) {
            EXPECT_TRUE(f.bytes == sample) << k;
            continue;
        }
        ASSERT_EQ(f.bytes.size(), sample.size() + want.size() - prefix) << k;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), f.bytes.begin())) << k;
        EXPECT_TRUE(std::equal(sample.begin() + long(prefix), sample.end(), f.bytes.begin() + long(want.size())));
    }
}

TEST_F(Mp4FileFfmpeg, DamagedCopiesEndCleanly)
{
    const std::string path = m_dir.file("short.mp4");
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=sample_rate=8000 -t 1 "
                       "-c:v libx264 -g 10 -bf 0 -c:a aac",
                       path));
    const Bytes file = MediaTools::readFile(path);
    survivesDamage([] { return createFileAnalyzer(15); }, file, m_dir.path());

    // A file cut inside its media data: the frames before the cut stay
    // indexed, the run ends with a read error, the frames are never
    // stale bytes.
    const std::string faststart = m_dir.file("fs.mp4");
    ASSERT_TRUE(ffmpeg("-i '" + path + "' -c copy -movflags +faststart", faststart));
    Bytes cut = MediaTools::readFile(faststart);
    cut.resize(cut.size() / 2);
    const std::string cutPath = m_dir.file("cut.mp4");
    ASSERT_TRUE(writeBytes(cutPath, cut));
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
    IndexRecorder rec;
    EXPECT_EQ(indexFile(*analyzer, cutPath, rec), kSPReadFailed);
    ASSERT_FALSE(rec.frames.empty());
    for (size_t n = 0; n < rec.frames.size(); ++n) {
        IndexedFrame back;
        ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0);
        EXPECT_TRUE(back.bytes == rec.frames[n].bytes);
        EXPECT_LE(rec.frames[n].entry.frameOffset + int64_t(rec.frames[n].bytes.size()), int64_t(cut.size()) + 7);
    }
    IndexedFrame back;
    EXPECT_EQ(readBack(*analyzer, int32_t(rec.frames.size()), back), -1);
}

TEST_F(Mp4FileFfmpeg, OneVideoAndOneAudioTrackAsTheMovieHeaderCountsThem)
{
    const std::string basePath = make(kH264Aac);
    const Bytes base = MediaTools::readFile(basePath);
    std::unique_ptr<IFileAnalzyer> first(createFileAnalyzer(15));
    std::unique_ptr<Indexed> original = indexMp4(*first, basePath);
    ASSERT_EQ(original->result, 0);
    const std::vector<Box> boxes = parseBoxes(base.data(), base.size());
    auto nextTrackId = [](std::vector<Box>& b, uint32_t id) {
        forEach(b, "mvhd", [&](Box& h) {
            Bytes v;
            putBE(v, id, 4);
            std::copy(v.begin(), v.end(), h.payload.begin() + 96);
        });
    };
    {
        SCOPED_TRACE("next track id 2: the first track only");
        std::vector<Box> b = boxes;
        nextTrackId(b, 2);
        const std::string path = m_dir.file("one.mp4");
        ASSERT_TRUE(writeBytes(path, serialize(b)));
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
        std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
        ASSERT_EQ(ix->result, 0);
        EXPECT_TRUE(ix->audio.empty());
        ASSERT_EQ(ix->video.size(), original->video.size());
        EXPECT_EQ(ix->recorder.info.framecount, original->video.size());
    }
    {
        SCOPED_TRACE("a second video track is left out");
        std::vector<Box> b = boxes;
        Box* moov = &b[3];
        ASSERT_EQ(moov->type, "moov");
        const auto video = std::find_if(moov->children.begin(), moov->children.end(),
                                        [](const Box& c) { return c.type == "trak"; });
        ASSERT_NE(video, moov->children.end());
        const Box copy = *video;
        moov->children.insert(moov->children.begin() + 1, copy);
        nextTrackId(b, 4);
        const std::string path = m_dir.file("two.mp4");
        ASSERT_TRUE(writeBytes(path, serialize(b)));
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
        std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
        ASSERT_EQ(ix->result, 0);
        EXPECT_TRUE(summary(ix->recorder) == summary(original->recorder));
    }
}

// A movie box may claim far more samples than a file yields: here ffmpeg's
// file with its video tables patched to 3*10^7 one-byte samples, behind a
// 30 MB media box so that the file could hold them. Tables for that many
// samples would take over a gigabyte; the track is refused instead (the
// frame index holds at most 2^23 frames), and the sound is indexed as
// before.
TEST_F(Mp4FileFfmpeg, ClaimsOfMoreSamplesThanTheIndexHoldsTakeNoGigabyte)
{
    const std::string basePath = make(kH264Aac);
    std::unique_ptr<IFileAnalzyer> first(createFileAnalyzer(15));
    std::unique_ptr<Indexed> original = indexMp4(*first, basePath);
    ASSERT_EQ(original->result, 0);
    ASSERT_FALSE(original->audio.empty());

    constexpr uint32_t kClaimed = 30000000;
    const Bytes base = MediaTools::readFile(basePath);
    std::vector<Box> boxes = parseBoxes(base.data(), base.size());
    ASSERT_EQ(boxes.size(), 4u);
    ASSERT_EQ(boxes[2].type, "mdat");
    boxes[2].payload.resize(kClaimed + 500000, 0);
    bool patched = false;
    forEach(boxes, "trak", [&](Box& trak) {
        bool video = false;
        forEach(trak.children, "hdlr", [&](Box& h) {
            video = h.payload.size() >= 12 && std::equal(h.payload.begin() + 8, h.payload.begin() + 12, "vide");
        });
        if (!video)
            return;
        forEach(trak.children, "stsz", [&](Box& b) {
            b.payload.assign(4, 0);
            putBE(b.payload, 1, 4);
            putBE(b.payload, kClaimed, 4);
        });
        forEach(trak.children, "stts", [&](Box& b) {
            b.payload.assign(4, 0);
            putBE(b.payload, 1, 4);
            putBE(b.payload, kClaimed, 4);
            putBE(b.payload, 1, 4);
        });
        forEach(trak.children, "stsc", [&](Box& b) {
            b.payload.assign(4, 0);
            putBE(b.payload, 1, 4);
            putBE(b.payload, 1, 4);
            putBE(b.payload, kClaimed, 4);
            putBE(b.payload, 1, 4);
        });
        patched = true;
    });
    ASSERT_TRUE(patched);
    const std::string path = m_dir.file("claims.mp4");
    ASSERT_TRUE(writeBytes(path, serialize(boxes)));

    const size_t audioFrames = original->audio.size();
    const int r = runWithinAGigabyte([&] {
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(15));
        std::unique_ptr<Indexed> ix = indexMp4(*analyzer, path);
        if (ix->result != 0)
            return 1;
        if (ix->video.size() > size_t(1) << 23 || ix->recorder.info.videocount > uint32_t(1) << 23)
            return 2;
        return ix->audio.size() == audioFrames ? 0 : 3;
    });
    EXPECT_EQ(r, 0);
}

} // namespace
} // namespace vl_test_Mp4FileFfmpegTest
