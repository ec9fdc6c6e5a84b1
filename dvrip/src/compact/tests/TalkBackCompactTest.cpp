// The talkback compact: keys and identity, the devices it asks for, the
// encoder format of each DVRIP code, and the one proc that gets the
// encoder's packets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/local/IDevAudioDec.h"
#include "app/local/IDevAudioEnc.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/TalkBackCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TalkBackCompactTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeArgsFactory;
using Zolva2ProtocolCompact::ITalkBackCompact;
using Zolva2ProtocolCompact::TalkBackCompactKey;

class FakeAudioEnc : public TFake<Media::IDevAudioEnc> {
public:
    bool start(Proc p) override
    {
        proc = p;
        ++starts;
        return true;
    }
    bool stop(Proc) override
    {
        stoppedWhileProcRan = procRunning.load();
        ++stops;
        return true;
    }
    bool setFormat(const Json::Value& f) override
    {
        format = f;
        return true;
    }
    // A packet as the encoder's thread delivers it.
    void deliver(int value)
    {
        Memory::CPacket packet;
        proc(value, packet);
    }

    Proc proc;
    Json::Value format;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<bool> procRunning{false};
    std::atomic<bool> stoppedWhileProcRan{false};
};

class FakeAudioDec : public TFake<Media::IDevAudioDec> {
public:
    bool start() override { return true; }
    bool stop() override { return true; }
    bool play(const uint8_t*, int32_t length, float) override
    {
        played += length;
        return true;
    }
    int played = 0;
};

// Receivers of the encoder's packets.
struct Receiver {
    void onData(int value, Memory::CPacket&)
    {
        if (gate != nullptr) {
            encoder->procRunning = true;
            while (!*gate)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            encoder->procRunning = false;
        }
        values.push_back(value);
    }
    ITalkBackCompact::Proc proc() { return ITalkBackCompact::Proc(&Receiver::onData, this); }

    std::vector<int> values;
    std::atomic<bool>* gate = nullptr;
    FakeAudioEnc* encoder = nullptr;
};

class TalkBackFixture : public DVRIPTest::DeviceCompactFixture {
protected:
    void SetUp() override
    {
        DeviceCompactFixture::SetUp();
        initCompactFactories();
    }
    void withDevices()
    {
        m_encFactory = std::make_unique<TFakeArgsFactory<Media::IDevAudioEnc, int, int>>(&m_enc);
        m_decFactory = std::make_unique<TFakeArgsFactory<Media::IDevAudioDec, int, int>>(&m_dec);
    }
    static Component::TComPtr<ITalkBackCompact> talk(TalkBackCompactKey key)
    {
        return Component::getComponentInstance<ITalkBackCompact>(key, Component::ComSelChannelInfo(-1, nullptr, key.id));
    }

    FakeAudioEnc m_enc;
    FakeAudioDec m_dec;
    std::unique_ptr<TFakeArgsFactory<Media::IDevAudioEnc, int, int>> m_encFactory;
    std::unique_ptr<TFakeArgsFactory<Media::IDevAudioDec, int, int>> m_decFactory;
};

TEST_F(TalkBackFixture, OneCompactPerKeyWhileHeld)
{
    EXPECT_FALSE(talk({-1, 0, 7}));
    EXPECT_FALSE(talk({0, 2, 7}));
    uint32_t firstId = 0;
    {
        Component::TComPtr<ITalkBackCompact> a = talk({3, 0, 7});
        Component::TComPtr<ITalkBackCompact> b = talk({3, 0, 7});
        Component::TComPtr<ITalkBackCompact> other = talk({3, 0, 8});
        ASSERT_TRUE(a);
        EXPECT_EQ(a.get(), b.get());
        ASSERT_TRUE(other);
        EXPECT_NE(other.get(), a.get());
        firstId = Component::getObjectId(a.get());
        EXPECT_STREQ(a->getVersion().name, "CTalkBackCompact");
        // Entries this compact leaves alone.
        Infra::setLastError(0);
        EXPECT_FALSE(a->attachAudioDecProc(ITalkBackCompact::Proc()));
        EXPECT_EQ(Infra::getLastError(), 0x10030010u);
        // Without audio devices nothing works.
        EXPECT_FALSE(a->init());
        EXPECT_FALSE(a->setAudioInFormat(1));
        EXPECT_FALSE(a->startAudioDec());
        EXPECT_FALSE(a->putAudioData(reinterpret_cast<const uint8_t*>("ab"), 2));
    }
    Component::TComPtr<ITalkBackCompact> again = talk({3, 0, 7});
    ASSERT_TRUE(again);
    EXPECT_NE(Component::getObjectId(again.get()), firstId);
}

TEST_F(TalkBackFixture, DevicesOfTheKindsChannel)
{
    withDevices();
    ASSERT_TRUE(talk({0, 1, 5})->init());
    Component::TComPtr<ITalkBackCompact> t = talk({0, 0, 6});
    ASSERT_TRUE(t->init());
    ASSERT_TRUE(t->init());  // held already: nothing is looked up again
    typedef std::vector<std::tuple<int, int>> Calls;
    EXPECT_EQ(m_encFactory->calls(), (Calls{{1, 5}, {0, 5}}));
    EXPECT_EQ(m_decFactory->calls(), (Calls{{1, 0}, {0, 0}}));
    EXPECT_TRUE(t->startAudioDec());
    EXPECT_TRUE(t->startAudioDec());  // already started: a success
    EXPECT_TRUE(t->putAudioData(reinterpret_cast<const uint8_t*>("abcd"), 4));
    EXPECT_EQ(m_dec.played, 4);
    EXPECT_TRUE(t->stopAudioDec());
    EXPECT_TRUE(t->stopAudioDec());
}

TEST_F(TalkBackFixture, FormatOfEachCode)
{
    withDevices();
    Component::TComPtr<ITalkBackCompact> t = talk({1, 0, 6});
    ASSERT_TRUE(t->init());
    const Json::Value table =
        parse(R"([{}, {"Depth":8,"Frequency":16000,"Compression":"AMR","Mode":5}])");
    const Json::Value otherAmr = parse(R"([{}, {"Depth":8,"Frequency":16000,"Compression":"PCM","Mode":5}])");
    struct Case {
        int code;
        const Json::Value* stored;  // null: no "Talkback" table
        const char* format;
    } cases[] = {
        {1, &table, R"({"Compression":"PCM","Depth":8,"Frequency":16000,"Pack":"ZVAV"})"},
        {2, &table, R"({"Compression":"G.711A","Depth":8,"Frequency":16000,"Pack":"ZVAV"})"},
        {3, &table, R"({"Compression":"AMR","Depth":8,"Frequency":16000,"Mode":5,"Pack":"ZVAV"})"},
        {3, &otherAmr, R"({"Compression":"AMR","Depth":8,"Frequency":16000,"Mode":7,"Pack":"ZVAV"})"},
        {4, &table, R"({"Compression":"G.711Mu","Depth":8,"Frequency":16000,"Pack":"ZVAV"})"},
        {8, &table, R"({"Compression":"AAC","Depth":8,"Frequency":16000,"Pack":"ZVAV"})"},
        {5, &table, R"({"Compression":"G.711A","Depth":8,"Frequency":16000,"Pack":"ZVAV"})"},
        // Without a table both numbers read as 0.
        {3, nullptr, R"({"Compression":"AMR","Depth":0,"Frequency":0,"Mode":7,"Pack":"ZVAV"})"},
        {1, nullptr, R"({"Compression":"PCM","Depth":0,"Frequency":0,"Pack":"ZVAV"})"},
    };
    for (const Case& c : cases) {
        if (c.stored)
            m_config.tables["Talkback"] = *c.stored;
        else
            m_config.tables.erase("Talkback");
        m_enc.format = Json::Value();
        EXPECT_TRUE(t->setAudioInFormat(c.code));
        EXPECT_EQ(text(m_enc.format), c.format) << c.code;
    }
    // A stored table of another shape keeps the defaults.
    m_config.tables["Talkback"] = parse(R"({"Depth":8})");
    EXPECT_TRUE(t->setAudioInFormat(2));
    EXPECT_EQ(text(m_enc.format), R"({"Compression":"G.711A","Depth":16,"Frequency":8000,"Pack":"ZVAV"})");
}

TEST_F(TalkBackFixture, PacketsReachTheAttachedProcOnly)
{
    withDevices();
    Component::TComPtr<ITalkBackCompact> t = talk({0, 0, 6});
    ASSERT_TRUE(t->init());
    Receiver first;
    Receiver second;
    EXPECT_TRUE(t->startAudioEnc(first.proc()));
    EXPECT_TRUE(t->startAudioEnc(first.proc()));  // the same proc again
    // Another proc would get nothing: it is refused.
    EXPECT_FALSE(t->startAudioEnc(second.proc()));
    EXPECT_EQ(m_enc.starts.load(), 1);
    m_enc.deliver(11);
    EXPECT_EQ(first.values, std::vector<int>{11});
    EXPECT_TRUE(second.values.empty());

    EXPECT_TRUE(t->stopAudioEnc(first.proc()));
    m_enc.deliver(12);
    EXPECT_EQ(first.values, std::vector<int>{11});
    EXPECT_EQ(m_enc.stops.load(), 1);
    EXPECT_TRUE(t->stopAudioEnc(first.proc()));  // already stopped: a success
    EXPECT_EQ(m_enc.stops.load(), 1);
    // Now the second one may talk.
    EXPECT_TRUE(t->startAudioEnc(second.proc()));
    m_enc.deliver(13);
    EXPECT_EQ(second.values, std::vector<int>{13});
}

TEST_F(TalkBackFixture, StopWaitsForARunningProc)
{
    withDevices();
    Component::TComPtr<ITalkBackCompact> t = talk({0, 0, 6});
    ASSERT_TRUE(t->init());
    std::atomic<bool> gate{false};
    Receiver receiver;
    receiver.gate = &gate;
    receiver.encoder = &m_enc;
    ASSERT_TRUE(t->startAudioEnc(receiver.proc()));
    std::thread encoder([this] { m_enc.deliver(1); });
    ASSERT_TRUE(DVRIPTest::waitFor([this] { return m_enc.procRunning.load(); }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        EXPECT_TRUE(t->stopAudioEnc(receiver.proc()));
        stopped = true;
    });
    // Give the stop time to overtake the proc if it did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped.load());
    gate = true;
    encoder.join();
    stopper.join();
    EXPECT_FALSE(m_enc.stoppedWhileProcRan.load());
    EXPECT_EQ(receiver.values, std::vector<int>{1});
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
