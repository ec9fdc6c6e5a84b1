#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/capture/IStreamSource.h"
#include "app/capture/MediaStreamSource.h"
#include "app/capture/SoftVideoEncoder.h"
#include "app/capture/WinCapture.h"
#include "app/capture/tests/CaptureFixture.h"
#include "app/local/ILogicDeviceManager.h"
#include "infra/memory/MediaFrame.h"
#include "platform/h264_enc/tests/MediaTools.h"

namespace Zolva {
namespace CaptureTest {

namespace {

using SourcePtr = Component::TComPtr<Stream::IStreamSource>;

const Component::ClassID realStreamClass("Local.MediaRealStream");
const Component::ClassID localStreamClass("Local.StreamSource");

class CFrameSink
{
public:
    void onFrame(Stream::CMediaFrame& frame)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_frames.emplace_back(frame.getBuffer(), frame.getBuffer() + frame.size());
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_frames.size();
    }
    std::vector<std::vector<uint8_t>> frames()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_frames;
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_frames.clear();
    }
    Stream::IStreamSource::Proc proc() { return Stream::IStreamSource::Proc(&CFrameSink::onFrame, this); }

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_frames;
};

// The H.264 bodies of ZVAV frames from the first key frame on, as one
// stream; every frame must be a whole ZVAV frame.
std::vector<uint8_t> bodiesFromKeyFrame(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> stream;
    bool key = false;
    for (const auto& bytes : frames) {
        const ZvavFrame f = parseZvav(bytes.data(), bytes.size());
        EXPECT_TRUE(f.ok);
        key = key || f.type == 0xFD;
        if (key)
            stream.insert(stream.end(), f.body.begin(), f.body.end());
    }
    return stream;
}

Device::CWinCapture* captureOf(int channel)
{
    Component::IClient* client = nullptr;
    auto* factory = Component::getComponentFactory<Device::IDevVideoCapture>(Component::localClassId,
                                                                             Component::emptyServerInfo, client);
    return factory ? dynamic_cast<Device::CWinCapture*>(factory->create(channel)) : nullptr;
}

Device::CSoftVideoEncoder* encoderOf(int channel)
{
    static const Component::ClassID encoderClass("SoftVideoEncoder");
    Component::IClient* client = nullptr;
    auto* factory = Component::getComponentFactory<Device::IDevVideoEncoder>(encoderClass,
                                                                             Component::emptyServerInfo, client);
    return factory ? dynamic_cast<Device::CSoftVideoEncoder*>(factory->create(channel)) : nullptr;
}

class StreamSourceTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        startDevice("640x480x24");
        setTasks(task(R"([{"Enable": true, "Screen": 0, "Rect": [0, 0, 2048, 2048], "Framerate": 10},
                          {"Enable": true, "Screen": 0, "Rect": [4096, 4096, 8192, 8192]}])"));
    }

    bool waitForFrames(CFrameSink& sink, size_t more)
    {
        const size_t from = sink.count();
        return VlTest::waitFor([&] { return sink.count() >= from + more; }, std::chrono::seconds(60));
    }
};

class ColourTest : public StreamSourceTest, public ::testing::WithParamInterface<const char*> {};

} // namespace

// Screen → capture → encoder → parse and pack → ZVAV frames whose H.264
// decodes in the screen's colour.
TEST_P(ColourTest, LocalSourceDeliversZvavFramesInTheScreenColour)
{
    const std::string colour = GetParam();
    ASSERT_TRUE(m_server->solid(colour));
    SourcePtr source = Local::getStreamSource(localStreamClass, Component::emptyServerInfo, 0, 0);
    ASSERT_TRUE(source);
    CFrameSink sink;
    ASSERT_TRUE(source->start(sink.proc()));
    ASSERT_TRUE(waitForFrames(sink, 12));
    ASSERT_TRUE(source->stop(sink.proc()));

    const auto frames = sink.frames();
    const ZvavFrame first = parseZvav(frames[0].data(), frames[0].size());
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.type, 0xFD); // a key frame first
    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("body.h264"), bodiesFromKeyFrame(frames)));
    VlTest::ProbeResult probe = VlTest::probeH264(dir.file("body.h264"));
    EXPECT_EQ(probe.stream["codec_name"], "h264");
    EXPECT_EQ(probe.stream["width"], "160");
    EXPECT_EQ(probe.stream["height"], "120");
    EXPECT_EQ(probe.stream["r_frame_rate"], "10/1");
    EXPECT_EQ(probe.frames.size(), frames.size());

    const std::vector<uint8_t> rgb = VlTest::decodeH264ToRgb(dir.file("body.h264"), dir.file("body.rgb"));
    ASSERT_GE(rgb.size(), size_t(160) * 120 * 3);
    const int want[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const int* rgbWant = want[colour == "red" ? 0 : colour == "green" ? 1 : 2];
    const size_t last = rgb.size() - 160 * 120 * 3 / 2;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[last + c], rgbWant[c], 12) << colour;
}

INSTANTIATE_TEST_SUITE_P(Colours, ColourTest, ::testing::Values("red", "green", "blue"));

TEST_F(StreamSourceTest, ConsumersShareTheChannelAndThreadsRunOnlyWhileAttached)
{
    SourcePtr main = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, 0, 0);
    SourcePtr sub = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, 0, 1);
    SourcePtr again = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, 0, 0);
    ASSERT_TRUE(main && sub && again);
    EXPECT_NE(main.get(), sub.get());
    EXPECT_EQ(main.get(), again.get());

    Device::CWinCapture* capture = captureOf(0);
    Device::CSoftVideoEncoder* encoder = encoderOf(0);
    ASSERT_TRUE(capture && encoder);
    EXPECT_TRUE(capture->isThreadOver());
    EXPECT_TRUE(encoder->isThreadOver());

    CFrameSink a, b, c;
    ASSERT_TRUE(main->start(a.proc()));
    ASSERT_TRUE(sub->start(b.proc()));
    ASSERT_TRUE(main->start(c.proc()));
    ASSERT_TRUE(waitForFrames(a, 3));
    ASSERT_TRUE(waitForFrames(b, 3));
    ASSERT_TRUE(waitForFrames(c, 3));

    // One consumer leaves: the others go on.
    EXPECT_TRUE(main->stop(a.proc()));
    EXPECT_TRUE(main->stop(a.proc())); // not attached any more: nothing happens
    ASSERT_TRUE(waitForFrames(b, 2));
    ASSERT_TRUE(waitForFrames(c, 2));
    EXPECT_TRUE(main->stop(c.proc()));
    ASSERT_TRUE(waitForFrames(b, 2));
    EXPECT_FALSE(capture->isThreadOver());

    // The last one leaves: both threads end.
    EXPECT_TRUE(sub->stop(b.proc()));
    EXPECT_TRUE(capture->isThreadOver());
    EXPECT_TRUE(encoder->isThreadOver());

    // And start again with the next consumer.
    ASSERT_TRUE(main->start(a.proc()));
    EXPECT_TRUE(waitForFrames(a, 3));
    EXPECT_TRUE(main->stop(a.proc()));
    EXPECT_TRUE(capture->isThreadOver());
}

TEST_F(StreamSourceTest, ConfigurationChangeReconfiguresCaptureAndRate)
{
    SourcePtr source = Local::getStreamSource(localStreamClass, Component::emptyServerInfo, 1, 0);
    ASSERT_TRUE(source);
    Device::CWinCapture* capture = captureOf(1);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->settings().rect, (Platform::DesktopRect{320, 240, 640, 480}));

    CFrameSink sink;
    ASSERT_TRUE(source->start(sink.proc()));
    ASSERT_TRUE(waitForFrames(sink, 2));

    // Task 1 now takes a quarter of the screen's other corner, without a
    // frame rate (25 then).
    setTasks(task(R"([{"Enable": true, "Screen": 0, "Rect": [0, 0, 2048, 2048], "Framerate": 10},
                      {"Enable": true, "Screen": 0, "Rect": [0, 0, 4096, 2048]}])"));
    EXPECT_EQ(capture->settings().rect, (Platform::DesktopRect{0, 0, 320, 120}));
    // The encoder reopens for the new size and rate and starts with a key
    // frame; later frames are all of the new kind.
    sink.clear();
    ASSERT_TRUE(VlTest::waitFor([&] { return sink.count() >= 40; }, std::chrono::seconds(60)));
    ASSERT_TRUE(source->stop(sink.proc()));

    // From the last key frame on, the stream is 320 × 120 at 25 per second.
    auto frames = sink.frames();
    size_t lastKey = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (parseZvav(frames[i].data(), frames[i].size()).type == 0xFD)
            lastKey = i;
    frames.erase(frames.begin(), frames.begin() + static_cast<long>(lastKey));
    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("after.h264"), bodiesFromKeyFrame(frames)));
    VlTest::ProbeResult probe = VlTest::probeH264(dir.file("after.h264"));
    EXPECT_EQ(probe.stream["width"], "320");
    EXPECT_EQ(probe.stream["height"], "120");
    EXPECT_EQ(probe.stream["r_frame_rate"], "25/1");
}

TEST_F(StreamSourceTest, TaskTableThatIsNotAListIsRefused)
{
    SourcePtr source = Local::getStreamSource(localStreamClass, Component::emptyServerInfo, 0, 0);
    ASSERT_TRUE(source);
    Device::CWinCapture* capture = captureOf(0);
    ASSERT_TRUE(capture);
    const Device::CWinCapture::Settings before = capture->settings();
    EXPECT_EQ(before.mode, Device::CWinCapture::modeScreenRegion);

    setTasks(task(R"({"0": {"Enable": false, "Name": "1#x"}})"));
    setTasks(task(R"("not a table")"));
    const Device::CWinCapture::Settings after = capture->settings();
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.rect, before.rect);
    EXPECT_TRUE(after.enabled);

    // A list too short for the channel leaves the task unset.
    setTasks(task(R"([])"));
    EXPECT_EQ(capture->settings().mode, Device::CWinCapture::modeUnset);
}

TEST_F(StreamSourceTest, ChannelsWithoutAProducer)
{
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    ASSERT_TRUE(devices);
    ASSERT_TRUE(devices->setChannel(2, task(R"({"DeviceInfo": {"ProtocolType": "Private", "Address": "192.0.2.7",
                                                 "Port": 37777, "UserName": "admin", "Password": "pw"},
                                                 "Channel": 0})")));
    CFrameSink sink;
    for (int channel : {2, 3, 99, -1}) {
        SourcePtr source = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, channel, 0);
        ASSERT_TRUE(source) << channel;
        EXPECT_FALSE(source->start(sink.proc())) << channel;
        EXPECT_TRUE(source->stop(sink.proc())) << channel;
    }
    // Sources without a producer are not kept: peers cannot fill the cache
    // by asking for channel numbers that do not exist.
    SourcePtr x = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, 99, 7);
    SourcePtr y = Local::getStreamSource(realStreamClass, Component::emptyServerInfo, 99, 7);
    EXPECT_NE(x.get(), y.get());

    const Component::ClassID unknown("Local.MediaPreRecordStream");
    EXPECT_FALSE(Local::getStreamSource(unknown, Component::emptyServerInfo, 0, 0));
}

} // namespace CaptureTest
} // namespace Zolva
