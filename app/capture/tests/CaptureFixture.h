// A device with the capture chain under a private Xvfb: the local
// factories and the capture, encoder and stream-source factories
// registered, DISPLAY pointing at the test's own X server, a recorder of the
// task-state events, and a stand-in for the stream parser that hands each
// encoded buffer on as one H.264 frame.
#pragma once

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/capture/CaptureFactories.h"
#include "app/capture/LiveStreamSteps.h"
#include "app/local/IEventManagerEx.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "platform/capture/tests/TestDisplay.h"

namespace Zolva {
namespace Platform {
inline void PrintTo(const DesktopRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
} // namespace Platform

namespace CaptureTest {

// Each encoded buffer is one access unit: hand it on as one video frame.
class CWholeBufferParser : public Local::ILiveStreamParser
{
public:
    bool inputData(const uint8_t* data, int32_t length) override
    {
        m_data.assign(data, data + length);
        m_pending = length > 0;
        return true;
    }

    bool getFrame(StreamParser::FrameInfoMap& map, const uint8_t*& frame, int32_t& frameLength) override
    {
        if (!m_pending)
            return false;
        m_pending = false;
        bool idr = false;
        for (size_t i = 0; i + 3 < m_data.size(); ++i)
            if (m_data[i] == 0 && m_data[i + 1] == 0 && m_data[i + 2] == 1 && (m_data[i + 3] & 0x1F) == 5)
                idr = true;
        map["frametype"] = StreamParser::kMapFrameVideo;
        map["framesubtype"] = idr ? 1 : 2; // I or P
        map["encodetype"] = 2;             // H.264
        map["timestamp"] = 40 * m_count++;
        map["rate"] = 25;
        map["headerlen"] = 0;
        map["framebodylen"] = static_cast<int64_t>(m_data.size());
        frame = m_data.data();
        frameLength = static_cast<int32_t>(m_data.size());
        return true;
    }

    static std::unique_ptr<Local::ILiveStreamParser> make() { return std::make_unique<CWholeBufferParser>(); }

private:
    std::vector<uint8_t> m_data;
    bool m_pending = false;
    int64_t m_count = 0;
};

// Collects the task-state events the captures report.
class CEventLog
{
public:
    void onEvent(int channel, const char* state)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.emplace_back(channel, state);
    }
    std::vector<std::pair<int, std::string>> events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    int count(const std::string& state)
    {
        int n = 0;
        for (auto& e : events())
            n += e.second == state;
        return n;
    }
    std::string last()
    {
        auto e = events();
        return e.empty() ? std::string() : e.back().second;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<int, std::string>> m_events;
};

class CaptureFixture : public LocalTest::LocalDeviceFixture
{
protected:
    // Starts the X server, points DISPLAY at it and registers the factories.
    void startDevice(const std::string& screen = "640x480x24")
    {
        m_server = std::make_unique<VlTest::CTestXServer>(screen);
        ASSERT_TRUE(m_server->ok());
        setenv("DISPLAY", m_server->display().c_str(), 1);
        m_client = std::make_unique<VlTest::CTestClient>(m_server->display());
        ASSERT_TRUE(m_client->ok());
        writeProductDefinition(2, 1);
        loadConfig();
        Local::setLiveStreamParserMaker(&CWholeBufferParser::make);
        Device::initDeviceVideoCaptureFactory();
        Device::initSoftVideoEncoderFactory();
        Local::initMediaRealStreamFactory();
        Component::TComPtr<Media::IEventManagerEx> events = Component::getLocalInstance<Media::IEventManagerEx>();
        ASSERT_TRUE(events);
        events->attach(Media::IEventManagerEx::Proc(&CEventLog::onEvent, &m_events));
    }

    // Writes the capture tasks.
    void setTasks(const Json::Value& tasks) { ASSERT_TRUE(setTable("DevVideoIn", tasks)); }

    static Json::Value task(const char* json)
    {
        Json::Value v;
        EXPECT_TRUE(Utils::jsonParse(json, v)) << json;
        return v;
    }

    std::unique_ptr<VlTest::CTestXServer> m_server;
    std::unique_ptr<VlTest::CTestClient> m_client;
    CEventLog m_events;
};

// A ZVAV frame split into its parts; `ok` false when the bytes are not one.
struct ZvavFrame {
    bool ok = false;
    uint8_t type = 0;
    std::vector<uint8_t> body;
};

inline ZvavFrame parseZvav(const uint8_t* p, size_t size)
{
    ZvavFrame f;
    if (size < 32 || std::string(reinterpret_cast<const char*>(p), 4) != "ZVAV")
        return f;
    const uint32_t total = uint32_t(p[12]) | uint32_t(p[13]) << 8 | uint32_t(p[14]) << 16 | uint32_t(p[15]) << 24;
    const size_t ext = p[22];
    if (total != size || 24 + ext + 8 > size || std::string(reinterpret_cast<const char*>(p + size - 8), 4) != "zvav")
        return f;
    f.type = p[4];
    f.body.assign(p + 24 + ext, p + size - 8);
    f.ok = true;
    return f;
}

} // namespace CaptureTest
} // namespace Zolva
