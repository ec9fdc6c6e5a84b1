#include "app/capture/SoftVideoEncoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/tests/TestDisplay.h"
#include "platform/h264_enc/tests/MediaTools.h"

namespace vl_test_SoftVideoEncoderTest {

using Zolva::Device::CSoftVideoEncoder;
using Zolva::Memory::CPacket;

namespace {

// A stand-in library that records what the encoder asks of it.
struct FakeLibrary {
    static std::mutex lock;
    static std::vector<EncOpenParam> opens;
    static int closes;
    static int starts;
    static bool failOpen;
    static bool failStart;

    static X264_ENC_HANDLE open(const EncOpenParam* p)
    {
        std::lock_guard<std::mutex> g(lock);
        opens.push_back(*p);
        return failOpen ? nullptr : reinterpret_cast<X264_ENC_HANDLE>(uintptr_t(opens.size()));
    }
    static int start(X264_ENC_HANDLE, const EncInput*, EncOutput* out)
    {
        std::lock_guard<std::mutex> g(lock);
        ++starts;
        if (failStart)
            return -1;
        out->buffer[0] = 0x42;
        out->length = 1;
        return 1;
    }
    static void close(X264_ENC_HANDLE)
    {
        std::lock_guard<std::mutex> g(lock);
        ++closes;
    }
    static size_t openCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return opens.size();
    }
    static int startCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return starts;
    }
    static EncOpenParam openAt(size_t i)
    {
        std::lock_guard<std::mutex> g(lock);
        return opens.at(i);
    }
};
std::mutex FakeLibrary::lock;
std::vector<EncOpenParam> FakeLibrary::opens;
int FakeLibrary::closes = 0;
int FakeLibrary::starts = 0;
bool FakeLibrary::failOpen = false;
bool FakeLibrary::failStart = false;

const CSoftVideoEncoder::Library fakeLibrary = {&FakeLibrary::open, &FakeLibrary::start, &FakeLibrary::close};

class COutputSink
{
public:
    void onData(CPacket& packet)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_buffers.emplace_back(packet.getBuffer(), packet.getBuffer() + packet.size());
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_buffers.size();
    }
    std::vector<std::vector<uint8_t>> buffers()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_buffers;
    }
    Zolva::Device::IDevVideoEncoder::Proc proc()
    {
        return Zolva::Device::IDevVideoEncoder::Proc(&COutputSink::onData, this);
    }

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_buffers;
};

CPacket solidPicture(int w, int h, uint8_t y, uint8_t cb, uint8_t cr)
{
    const size_t luma = size_t(w) * h;
    CPacket p(luma * 3 / 2);
    p.resize(luma * 3 / 2);
    uint8_t* b = p.getBuffer();
    std::fill(b, b + luma, y);
    std::fill(b + luma, b + luma * 5 / 4, cb);
    std::fill(b + luma * 5 / 4, b + luma * 3 / 2, cr);
    return p;
}

} // namespace

TEST(SoftVideoEncoder, BitRateFollowsThePictureSize)
{
    struct Case {
        int w, h, bitrate;
    } cases[] = {{1920, 1080, 2048}, {1920, 1088, 4096}, {2560, 1440, 4096}, {640, 480, 2048}, {3840, 2160, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(CSoftVideoEncoder::bitrateFor(c.w, c.h), c.bitrate) << c.w << "x" << c.h;
}

TEST(SoftVideoEncoder, OpensOnceAndReopensWhenARateOrSizeChanges)
{
    CSoftVideoEncoder encoder(0, &fakeLibrary);
    COutputSink sink;
    encoder.setFrameRate(25);
    encoder.start(sink.proc());
    // No picture yet: nothing is opened or encoded.
    CSoftVideoEncoder::sleep(50);
    EXPECT_EQ(FakeLibrary::openCount(), 0u);
    EXPECT_EQ(sink.count(), 0u);

    CPacket pic = solidPicture(64, 48, 100, 128, 128);
    encoder.putFrame(64, 48, pic);
    ASSERT_TRUE(VlTest::waitFor([&] { return sink.count() >= 3; }));
    // The one picture is encoded again every frame period.
    ASSERT_EQ(FakeLibrary::openCount(), 1u);
    const EncOpenParam first = FakeLibrary::openAt(0);
    const int32_t words[23] = {64, 48, 2048, 25, 0, 0, 25, 0, 2, 4, 2, 0, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static_assert(sizeof(EncOpenParam) == sizeof(words));
    EXPECT_EQ(std::memcmp(&first, words, sizeof(words)), 0);

    encoder.setFrameRate(15);
    ASSERT_TRUE(VlTest::waitFor([&] { return FakeLibrary::openCount() == 2; }));
    const EncOpenParam second = FakeLibrary::openAt(1);
    EXPECT_EQ(second.frameRate, 15);
    EXPECT_EQ(second.keyInterval, 15);
    EXPECT_EQ(second.reopen, -1);

    // A rate of 0 or less encodes at 25.
    encoder.setFrameRate(0);
    ASSERT_TRUE(VlTest::waitFor([&] { return FakeLibrary::openCount() == 3; }));
    EXPECT_EQ(FakeLibrary::openAt(2).frameRate, 25);

    CPacket bigger = solidPicture(1920, 1088, 100, 128, 128);
    encoder.putFrame(1920, 1088, bigger);
    ASSERT_TRUE(VlTest::waitFor([&] { return FakeLibrary::openCount() == 4; }));
    EXPECT_EQ(FakeLibrary::openAt(3).bitrate, 4096);
    EXPECT_EQ(FakeLibrary::openAt(3).width, 1920);
    encoder.stop(sink.proc());
    EXPECT_TRUE(encoder.isThreadOver());
    EXPECT_EQ(FakeLibrary::closes, 3);
    EXPECT_EQ(sink.buffers().front(), std::vector<uint8_t>{0x42});
}

TEST(SoftVideoEncoder, FailedOpenIsNotRetriedUntilSomethingChanges)
{
    FakeLibrary::failOpen = true;
    CSoftVideoEncoder encoder(0, &fakeLibrary);
    COutputSink sink;
    encoder.setFrameRate(50);
    CPacket pic = solidPicture(32, 32, 100, 128, 128);
    encoder.putFrame(32, 32, pic);
    encoder.start(sink.proc());
    ASSERT_TRUE(VlTest::waitFor([&] { return FakeLibrary::openCount() == 1; }));
    CSoftVideoEncoder::sleep(200);
    EXPECT_EQ(FakeLibrary::openCount(), 1u);
    EXPECT_EQ(FakeLibrary::startCount(), 0);
    EXPECT_EQ(sink.count(), 0u);

    FakeLibrary::failOpen = false;
    encoder.setFrameRate(30);
    ASSERT_TRUE(VlTest::waitFor([&] { return sink.count() >= 1; }));
    EXPECT_EQ(FakeLibrary::openCount(), 2u);

    // A failed encode emits nothing; the next pass tries the same handle.
    FakeLibrary::failStart = true;
    const int starts = FakeLibrary::startCount();
    ASSERT_TRUE(VlTest::waitFor([&] { return FakeLibrary::startCount() >= starts + 3; }));
    const size_t emitted = sink.count();
    CSoftVideoEncoder::sleep(100);
    EXPECT_LE(sink.count(), emitted + 1); // at most the pass that was running
    EXPECT_EQ(FakeLibrary::openCount(), 2u);
    encoder.stop(sink.proc());
    FakeLibrary::failStart = false;
}

TEST(SoftVideoEncoder, PictureSmallerThanItsSizeIsNotEncoded)
{
    CSoftVideoEncoder encoder(0, &fakeLibrary);
    COutputSink sink;
    CPacket tooSmall(100);
    tooSmall.resize(100);
    encoder.putFrame(64, 48, tooSmall);
    encoder.start(sink.proc());
    CSoftVideoEncoder::sleep(100);
    EXPECT_EQ(FakeLibrary::openCount(), 0u);
    EXPECT_EQ(sink.count(), 0u);
    encoder.stop(sink.proc());
}

// Small capture areas: the key frame of a small picture is larger than
// three quarters of a byte per pixel, and must still come out, from the
// very first picture on.
TEST(SoftVideoEncoder, SmallPicturesAreEncodedFromTheFirstFrame)
{
    for (int side : {8, 16}) {
        CSoftVideoEncoder encoder(0);
        COutputSink sink;
        encoder.setFrameRate(25);
        CPacket grey = solidPicture(side, side, 128, 128, 128);
        encoder.putFrame(side, side, grey);
        encoder.start(sink.proc());
        ASSERT_TRUE(VlTest::waitFor([&] { return sink.count() >= 3; }, std::chrono::seconds(60))) << side;
        encoder.stop(sink.proc());

        std::vector<uint8_t> stream;
        for (const auto& b : sink.buffers())
            stream.insert(stream.end(), b.begin(), b.end());
        VlTest::CTempDir dir;
        ASSERT_TRUE(VlTest::writeFile(dir.file("small.h264"), stream));
        VlTest::ProbeResult probe = VlTest::probeH264(dir.file("small.h264"));
        EXPECT_EQ(probe.stream["width"], std::to_string(side));
        ASSERT_EQ(probe.frames.size(), sink.count()) << side;
        EXPECT_EQ(probe.frames[0]["key_frame"], "1") << side;
        // The very first access unit is the one that carries x264's notes.
        const std::string text(stream.begin(), stream.end());
        EXPECT_NE(text.find("x264 - core"), std::string::npos) << side;
    }
}

// The real library: what comes out is an H.264 stream that ffprobe reads
// at the configured rate, starting with a key frame, in the picture's colour.
TEST(SoftVideoEncoder, StreamOfTheLatestPictureAtTheFrameRate)
{
    CSoftVideoEncoder encoder(0);
    COutputSink sink;
    encoder.setFrameRate(10);
    CPacket blue = solidPicture(160, 120, 41, 240, 110);
    encoder.putFrame(160, 120, blue);
    encoder.start(sink.proc());
    ASSERT_TRUE(VlTest::waitFor([&] { return sink.count() >= 12; }, std::chrono::seconds(60)));
    encoder.stop(sink.proc());
    EXPECT_TRUE(encoder.isThreadOver());

    std::vector<uint8_t> stream;
    for (const auto& b : sink.buffers())
        stream.insert(stream.end(), b.begin(), b.end());
    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("enc.h264"), stream));
    VlTest::ProbeResult probe = VlTest::probeH264(dir.file("enc.h264"));
    EXPECT_EQ(probe.stream["codec_name"], "h264");
    EXPECT_EQ(probe.stream["width"], "160");
    EXPECT_EQ(probe.stream["height"], "120");
    EXPECT_EQ(probe.stream["r_frame_rate"], "10/1");
    ASSERT_EQ(probe.frames.size(), sink.count());
    EXPECT_EQ(probe.frames[0]["key_frame"], "1");
    EXPECT_EQ(probe.frames[10]["key_frame"], "1"); // a key frame every second

    const std::vector<uint8_t> rgb = VlTest::decodeH264ToRgb(dir.file("enc.h264"), dir.file("enc.rgb"));
    ASSERT_GE(rgb.size(), size_t(160) * 120 * 3);
    EXPECT_NEAR(rgb[0], 0, 12);
    EXPECT_NEAR(rgb[1], 0, 12);
    EXPECT_NEAR(rgb[2], 255, 12);

    // Restarted, it goes on with the same handle.
    const size_t before = sink.count();
    encoder.start(sink.proc());
    EXPECT_TRUE(VlTest::waitFor([&] { return sink.count() > before; }));
    encoder.stop(sink.proc());
}

// A consumer that attaches after the encoder was idle must be able to decode
// from its first frame: the restarted thread begins with a key frame even
// though the encoder keeps its open handle.
TEST(SoftVideoEncoder, RestartBeginsWithAKeyFrame)
{
    CSoftVideoEncoder encoder(0);
    encoder.setFrameRate(10);
    CPacket grey = solidPicture(160, 120, 128, 128, 128);
    encoder.putFrame(160, 120, grey);

    COutputSink first;
    encoder.start(first.proc());
    ASSERT_TRUE(VlTest::waitFor([&] { return first.count() >= 3; }, std::chrono::seconds(60)));
    encoder.stop(first.proc());

    COutputSink second;
    encoder.start(second.proc());
    ASSERT_TRUE(VlTest::waitFor([&] { return second.count() >= 3; }, std::chrono::seconds(60)));
    encoder.stop(second.proc());

    std::vector<uint8_t> stream;
    for (const auto& b : second.buffers())
        stream.insert(stream.end(), b.begin(), b.end());
    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("second.h264"), stream));
    VlTest::ProbeResult probe = VlTest::probeH264(dir.file("second.h264"));
    ASSERT_FALSE(probe.frames.empty());
    EXPECT_EQ(probe.frames[0]["key_frame"], "1");
}

} // namespace vl_test_SoftVideoEncoderTest
