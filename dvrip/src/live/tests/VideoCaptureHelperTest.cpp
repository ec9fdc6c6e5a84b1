#include <arpa/inet.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "dvrip/src/live/BandLimitManager.h"
#include "dvrip/src/live/VideoCaptureHelper.h"
#include "dvrip/src/tests/LiveViewTestSupport.h"
#include "netautoadaptor/NAAPolicy.h"
#include "nettransmit/Session.h"

namespace Zolva {
namespace DVRIP {
namespace LiveTest {
namespace vl_test_VideoCaptureHelperTest {

class VideoCaptureHelperTest : public LiveFixture {
protected:
    // A helper on a media link of the connection; `media` is the peer end.
    std::unique_ptr<CVideoCaptureHelper> makeHelper(LiveConn& lc, int channel, int streamType, int& media)
    {
        media = lc.bindMedia(channel);
        return std::make_unique<CVideoCaptureHelper>(lc.main.c, lc.main.c->subsock[channel], channel, streamType);
    }
};

TEST_F(VideoCaptureHelperTest, FrameLevels)
{
    startDevice(1);
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 0, 0, media);
    struct Row {
        uint8_t kind, type, layer;
        int level;
    } rows[] = {
        {'A', 0, 0, -11}, {'V', 1, 0, 1},   {'V', 'I', 0, 1}, {'V', 2, 0, 2}, {'V', 'P', 2, 5},
        {'V', 'P', 0, 3}, {'V', 'B', 0, 4}, {'V', 0, 0, 4},   {0, 1, 0, 5},   {'X', 1, 0, 5},
    };
    for (const Row& r : rows) {
        uint8_t info[Stream::MediaFrameInfo::size] = {};
        info[Stream::MediaFrameInfo::mediaKind] = r.kind;
        info[Stream::MediaFrameInfo::frameSubType] = r.type;
        info[Stream::MediaFrameInfo::frameLevel] = r.layer;
        EXPECT_EQ(helper->getFrameLevel(info, sizeof info), r.level) << r.kind << " " << int(r.type);
    }
    EXPECT_EQ(helper->getFrameLevel(nullptr, 0), -1);
}

TEST_F(VideoCaptureHelperTest, AFailedSourceStartKeepsTheSessionForTheNextStart)
{
    startDevice(1);
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 0, 0, media);
    EXPECT_TRUE(helper->stopVideoCapture());  // not started: nothing to do
    CFakeSource* source = m_sources->source(0, 0);
    source->startResult = false;
    EXPECT_FALSE(helper->startVideoCapture());
    ASSERT_NE(helper->getSession(), nullptr);
    EXPECT_TRUE(helper->getSession()->isStarted());
    source->startResult = true;
    EXPECT_TRUE(helper->startVideoCapture());
    EXPECT_EQ(source->starts.load(), 2);
    EXPECT_EQ(source->consumers(), 1);
    EXPECT_TRUE(helper->stopVideoCapture());
    EXPECT_FALSE(helper->getSession()->isStarted());
    // Started again after a stop: the session starts again too.
    EXPECT_TRUE(helper->startVideoCapture());
    EXPECT_TRUE(helper->getSession()->isStarted());
    source->push(makeFrame(pattern(40)));
    std::vector<uint8_t> m = readMessage(media);
    ASSERT_EQ(m.size(), 72u);
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 32, m.end()), pattern(40));
}

TEST_F(VideoCaptureHelperTest, WithoutSourceOrTransmitLibraryNothingStarts)
{
    startDevice(2);
    m_sources->missing = {1};
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 1, 0, media);
    EXPECT_FALSE(helper->startVideoCapture());
    EXPECT_FALSE(helper->isStarted());
    // A helper without a usable socket has no session.
    CVideoCaptureHelper orphan(lc.main.c, nullptr, 0, 0);
    EXPECT_EQ(orphan.getSession(), nullptr);
    EXPECT_FALSE(orphan.startVideoCapture());
    CVideoCaptureHelper bad(lc.main.c, lc.main.c->subsock[1], -1, 0);
    EXPECT_FALSE(bad.startVideoCapture());
    EXPECT_FALSE(bad.stopVideoCapture());
}

// This device has no encoder the adaptation could steer: switching it on is
// refused by the policy, switching it off is taken; neither, nor a table
// of the wrong shape, disturbs the stream.
TEST_F(VideoCaptureHelperTest, AdaptSwitchTablesNeverDisturbTheStream)
{
    Json::Value tables(Json::objectValue);
    Json::Value naa(Json::arrayValue);
    naa[0]["ExtraFormat"][0]["AdaptEnable"] = 1;
    tables["NetAutoAdaptEncode"] = naa;
    tables["SmartEncode"][0]["Enable"] = true;
    tables["DVRIP"]["StreamPolicy"] = "Quality";
    startDevice(1, tables);
    LiveConn lc;
    int media = -1;
    auto sub = makeHelper(lc, 0, 1, media);
    ASSERT_TRUE(sub->startVideoCapture());
    CFakeSource* source = m_sources->source(0, 1);
    naa[0]["ExtraFormat"][0]["AdaptEnable"] = 0;
    const Json::Value changes[] = {Json::Value("text"), Json::Value(Json::arrayValue), naa};
    for (const Json::Value& table : changes) {
        setTable("NetAutoAdaptEncode", table);
        setTable("SmartEncode", table);
        Json::Value dvrip(Json::objectValue);
        dvrip["StreamPolicy"] = table.isArray() ? "Fluency" : "Quality";
        setTable("DVRIP", dvrip);
        source->push(makeFrame(pattern(25)));
        std::vector<uint8_t> m = readMessage(media);
        ASSERT_EQ(m.size(), 57u);
        EXPECT_EQ(m[24], 5);  // stream type 1 + 4
    }
    NetAutoAdaptor::NAAConfig c;
    sub->getSession()->getPolicy()->getConfig(&c);
    EXPECT_EQ(c.policy & NetAutoAdaptor::AdjustBitrate, 0u);
}

// A channel bound again while a helper streams on its link: the old link is
// shut down but stays open for the helper, and closes when the helper goes.
TEST_F(VideoCaptureHelperTest, AHelperKeepsItsMediaLinkUntilItGoes)
{
    startDevice(1);
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 0, 0, media);
    ASSERT_TRUE(helper->startVideoCapture());
    const int fd = lc.main.c->subsock[0]->GetHandle();
    // The link by its socket, not its number: another thread of the device
    // may be given the number as soon as the link closes.
    struct stat link {};
    ASSERT_EQ(::fstat(fd, &link), 0);
    const auto sameLink = [&] {
        struct stat now {};
        return ::fstat(fd, &now) == 0 && now.st_dev == link.st_dev && now.st_ino == link.st_ino;
    };
    lc.bindMedia(0);
    EXPECT_TRUE(sameLink());
    m_sources->source(0, 0)->push(makeFrame(pattern(30)));  // a send on the shut-down link fails quietly
    ASSERT_TRUE(m_sources->source(0, 0)->drain());
    helper.reset();
    EXPECT_FALSE(sameLink());
    EXPECT_TRUE(lc.main.c->retiredSubsocks.empty());
}

// Records the senders the band limit is asked about.
class CFakeBandLimit : public Function::IBandLimit {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override { return Infra::CVersion("CFakeBandLimit", 1, 0, 0, "", __DATE__); }
    bool start(const SenderInfo& sender, Proc proc, int& bandwidth) override
    {
        senders.push_back(sender);
        procs.push_back(proc);
        bandwidth = 512;
        return true;
    }
    bool stop(Proc proc) override
    {
        ++stops;
        return !procs.empty() && procs.back() == proc;
    }
    std::vector<SenderInfo> senders;
    std::vector<Proc> procs;
    int stops = 0;
};

class CFakeBandLimitFactory : public Function::IBandLimit::IFactory {
public:
    CFakeBandLimitFactory() { registerFactory(Function::IBandLimit::iid()); }
    ~CFakeBandLimitFactory() override { unregisterFactory(Function::IBandLimit::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return &limit; }
    CFakeBandLimit limit;
};

TEST_F(VideoCaptureHelperTest, LiveStreamsRegisterWithTheBandLimitWhenThereIsOne)
{
    startDevice(2);
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 1, 0, media);
    // None in this device: the stream starts anyway.
    EXPECT_FALSE(CBandLimitManager::instance()->stop(Function::IBandLimit::Proc()));
    EXPECT_TRUE(helper->startVideoCapture());
    EXPECT_TRUE(helper->stopVideoCapture());

    CFakeBandLimitFactory factory;
    EXPECT_TRUE(helper->startVideoCapture());
    ASSERT_EQ(factory.limit.senders.size(), 1u);
    const Function::IBandLimit::SenderInfo& s = factory.limit.senders[0];
    EXPECT_EQ(s.channel, 1);
    EXPECT_EQ(s.streamType, 0);
    EXPECT_EQ(s.usage, Function::IBandLimit::usageLive);
    EXPECT_EQ(s.address, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(helper->getSession()->getBandwidth(), 512);  // the share at the start
    factory.limit.procs[0](1024);  // a later share reaches the session
    EXPECT_EQ(helper->getSession()->getBandwidth(), 1024);
    factory.limit.procs[0](0);  // the session refuses a share below 1
    EXPECT_EQ(helper->getSession()->getBandwidth(), 1024);
    EXPECT_TRUE(helper->stopVideoCapture());
    EXPECT_EQ(factory.limit.stops, 1);
    helper.reset();
}

TEST_F(VideoCaptureHelperTest, ARemoteChannelIsCheckedAgainWhileItStreams)
{
    startDevice(1);
    deniedRights() = {"Monitor_03"};
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 2, 0, media);  // beyond the one local channel
    ASSERT_TRUE(helper->startVideoCapture());
    CFakeSource* source = m_sources->source(2, 0);
    Stream::CMediaFrame marked = makeFrame(pattern(30));
    marked.getExtBuffer()[Stream::MediaFrameInfo::frameType] = 3;
    source->push(marked);
    std::vector<uint8_t> refusal = readExactly(media, kDvripHeaderSize);
    ASSERT_EQ(refusal.size(), kDvripHeaderSize);
    EXPECT_EQ(refusal[0], 0xBC);
    EXPECT_EQ(refusal[16], 1);
    // Further frames stay out until a check grants the right again.
    source->push(makeFrame(pattern(30)));
    ASSERT_TRUE(source->drain());
    EXPECT_TRUE(readSome(media, 200).empty());
    deniedRights().clear();
    source->push(marked);
    std::vector<uint8_t> m = readMessage(media);
    EXPECT_EQ(m.size(), 62u);
}

TEST_F(VideoCaptureHelperTest, EndHeaderAndLinkHealth)
{
    startDevice(1);
    LiveConn lc;
    int media = -1;
    auto helper = makeHelper(lc, 0, 0, media);
    EXPECT_TRUE(helper->isLinkHealthy());
    ASSERT_TRUE(helper->startVideoCapture());
    helper->sendEndHeader();
    std::vector<uint8_t> end = readExactly(media, kDvripHeaderSize);
    ASSERT_EQ(end.size(), kDvripHeaderSize);
    EXPECT_EQ(end[0], 0xB1);
    EXPECT_EQ(std::count(end.begin(), end.end(), 0), 31);
    EXPECT_TRUE(helper->setAdaptPolicy(1));
    // The peer goes: the session marks the link.
    ::shutdown(media, SHUT_RDWR);
    CFakeSource* source = m_sources->source(0, 0);
    for (int i = 0; i < 200 && helper->isLinkHealthy(); ++i) {
        source->push(makeFrame(pattern(60000)));
        ::usleep(20000);
    }
    EXPECT_FALSE(helper->isLinkHealthy());
}

}  // namespace
}  // namespace LiveTest
}  // namespace DVRIP
}  // namespace Zolva
