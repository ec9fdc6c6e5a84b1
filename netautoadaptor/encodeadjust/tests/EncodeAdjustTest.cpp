#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>

#include "infra/infra3/Thread.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/SharedOptions.h"
#include "netautoadaptor/encodeadjust/EncodeAdjust.h"
#include "netautoadaptor/encodeadjust/GroupManager.h"
#include "netautoadaptor/tests/FakeVideoEnc.h"
#include "netautoadaptor/tests/NaaTestSupport.h"
#include "tests/support/TestSupport.h"

namespace vl_test_EncodeAdjustTest {

using namespace Zolva::NetAutoAdaptor;
using Testing::FakeVideoEnc;
using Testing::FakeVideoEncFactory;
using Testing::user;
using Zolva::Memory::TSharedPtr;

namespace {

NetInfo report(uint32_t method, uint32_t bandwidth = 0)
{
    NetInfo r;
    r.method = method;
    r.bandwidth = bandwidth;
    return r;
}

using Zolva::TestSupport::waitFor;

class EncodeAdjustTest : public ::testing::Test {
protected:
    FakeVideoEncFactory factory;
};

TEST_F(EncodeAdjustTest, SetPolicyNeedsAdjustmentBits)
{
    CSharedOptions options(user(1, 0, 5));
    CEncodeAdjust adjuster(&options);
    Testing::LogCollector log;
    EXPECT_FALSE(adjuster.setPolicy(DropFrame));
    EXPECT_TRUE(log.contains("UI[1:0:5]policy:0x100"));
    EXPECT_EQ(adjuster.fidelity(), 100);  // no algorithm yet
    EXPECT_FALSE(adjuster.testForceSync());
    NetInfo r = report(methodDecrease);
    EXPECT_FALSE(adjuster.notifyAdjust(&r));
    EXPECT_FALSE(adjuster.restore());  // no bridge
}

TEST_F(EncodeAdjustTest, SourceAndUserGroupsArbitrate)
{
    CSharedOptions optionsA(user(1, 0, 5)), optionsB(user(1, 0, 6));
    CEncodeAdjust* a = new CEncodeAdjust(&optionsA);
    CEncodeAdjust* b = new CEncodeAdjust(&optionsB);
    ASSERT_TRUE(a->setPolicy(AdjustBitrate));
    ASSERT_TRUE(b->setPolicy(AdjustBitrate));
    CGroupManager* groups = CGroupManager::instance();
    EXPECT_EQ(groups->sourceGroupSize(1, 0), 2u);
    EXPECT_EQ(groups->userGroupSize(5), 1u);
    EXPECT_EQ(groups->userGroupSize(6), 1u);
    EXPECT_TRUE(groups->threadRunning());

    // Decreases always pass: a to 1937 (fidelity 41), b aims at 2906.
    NetInfo down = report(methodDecrease, 2000);
    EXPECT_TRUE(a->executeAdjust(&down));
    EXPECT_EQ(factory.bridge(1, 0)->lastSet().bitRate, 1937u);
    EXPECT_EQ(a->fidelity(), 41);
    down.bandwidth = 3000;
    EXPECT_TRUE(b->executeAdjust(&down));  // above the shared encoder's rate: no change
    EXPECT_EQ(b->fidelity(), 68);

    // Only the member reduced most may raise the shared encoder.
    NetInfo up = report(methodIncrease);
    EXPECT_FALSE(b->executeAdjust(&up));
    EXPECT_TRUE(a->executeAdjust(&up));
    EXPECT_GT(factory.bridge(1, 0)->lastSet().bitRate, 1937u);

    // A restore waits for the last member of the source group.
    const int restores = factory.bridge(1, 0)->restoreCount();
    EXPECT_TRUE(a->restore());
    EXPECT_EQ(factory.bridge(1, 0)->restoreCount(), restores);
    delete b;
    EXPECT_EQ(groups->sourceGroupSize(1, 0), 1u);
    EXPECT_TRUE(a->restore());
    EXPECT_EQ(factory.bridge(1, 0)->restoreCount(), restores + 1);

    // The last one out stops the thread; the next join starts it again.
    delete a;
    EXPECT_EQ(groups->sourceGroupSize(1, 0), 0u);
    EXPECT_EQ(groups->userGroupSize(5), 0u);
    EXPECT_FALSE(groups->threadRunning());
    CSharedOptions optionsC(user(2, 1, 5));
    CEncodeAdjust c(&optionsC);
    ASSERT_TRUE(c.setPolicy(AdjustBitrate | AdjustFramerate));
    EXPECT_TRUE(groups->threadRunning());
}

TEST_F(EncodeAdjustTest, MissingGroupsRefuse)
{
    CSharedOptions options(user(7, 0, 70));
    CEncodeAdjust adjuster(&options);
    Testing::LogCollector log;
    NetInfo r = report(methodDecrease);
    EXPECT_FALSE(CGroupManager::instance()->testAdjust(user(7, 0, 70), &adjuster, &r));
    EXPECT_TRUE(log.contains("Uid group for channel:7, stream:0, uid:70, is inexistent."));
    EXPECT_FALSE(CGroupManager::instance()->leave(user(7, 0, 70), &adjuster));
    EXPECT_FALSE(CGroupManager::instance()->join(user(7, 0, 70), nullptr));
}

// A bridge whose format reads can be held, to catch the thread inside an
// adjustment.
class GatedVideoEnc : public FakeVideoEnc {
public:
    bool getTemporaryFormat(VideoFormat& format) override
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        ++reads;
        gateCv.notify_all();
        gateCv.wait(lock, [this] { return open; });
        lock.unlock();
        return FakeVideoEnc::getTemporaryFormat(format);
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
        gateCv.notify_all();
    }
    bool waitReads(int n)
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        return gateCv.wait_for(lock, std::chrono::seconds(30), [&] { return reads >= n; });
    }
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool open = false;
    int reads = 0;
};

class GatedFactory : public INAAVideoEnc::IFactory {
public:
    GatedFactory()
    {
        Zolva::Component::initComponentFramework();
        enc->addRef();
        registerFactory(INAAVideoEnc::iid());
    }
    const char* clsid() override { return "Local"; }
    Zolva::Component::IUnknown* create(int, int) override { return enc; }
    GatedVideoEnc* enc = new GatedVideoEnc;
};

TEST(GroupManagerThreadTest, NewerReportReplacesAPendingOne)
{
    GatedFactory factory;
    CSharedOptions options(user(3, 0, 1));
    CEncodeAdjust adjuster(&options);
    ASSERT_TRUE(adjuster.setPolicy(AdjustBitrate));
    NetInfo first = report(methodDecrease, 3000);
    ASSERT_TRUE(adjuster.notifyAdjust(&first));
    ASSERT_TRUE(factory.enc->waitReads(1));  // the thread is inside the first one
    NetInfo second = report(methodDecrease, 2000);
    NetInfo third = report(methodDecrease, 1000);
    ASSERT_TRUE(adjuster.notifyAdjust(&second));
    ASSERT_TRUE(adjuster.notifyAdjust(&third));
    EXPECT_EQ(CGroupManager::instance()->pendingCount(), 1u);
    factory.enc->openGate();
    ASSERT_TRUE(waitFor([&] { return factory.enc->setCount() == 2; }));
    Zolva::Infra::CThread::sleep(50);
    EXPECT_EQ(factory.enc->setCount(), 2u);
    EXPECT_EQ(factory.enc->sets[0].bitRate, 2906u);
    EXPECT_EQ(factory.enc->sets[1].bitRate, 968u);
}

int g_observed = 0;
uint32_t g_observedMethod = 0;
void observe(UserInfo* info, NetInfo* r)
{
    if (info != nullptr && info->channel == 4) {
        ++g_observed;
        g_observedMethod = r->method;
    }
}

TEST_F(EncodeAdjustTest, PolicyLowersTheEncoderWhenTheLinkFallsBehind)
{
    Testing::ManualClock::install(1000);
    TSharedPtr<INAAPolicy> policy = INAAPolicy::create(user(4, 0, 9));
    NAAConfig config = NAAConfig::defaults();
    config.policy = AdjustBitrate | DropFrame;
    ASSERT_EQ(policy->config(config), 0);
    ASSERT_TRUE(dynamic_cast<CNAAPolicyImp*>(policy.get())->state().hasEncodeAdjust);
    EXPECT_GT(policy->setNetInfoProc(INAAPolicy::NetInfoProc(&observe), true), 0);

    INAAPolicy::FramePtr f = Testing::frame(1, 10000, 1000);
    ASSERT_EQ(policy->pushFrame(f), 0);
    for (int i = 1; i <= 20; ++i) {
        INAAPolicy::FramePtr p = Testing::frame(2, 5000, 1000 + 40 * i);
        ASSERT_EQ(policy->pushFrame(p), 0);
    }
    // Nothing was sent for nine seconds: net level 4, In above Out.
    Testing::ManualClock::advance(9000);
    INAAPolicy::FramePtr k = Testing::frame(1, 10000, 10000);
    ASSERT_EQ(policy->pushFrame(k), 0);
    EXPECT_EQ(g_observed, 1);
    EXPECT_EQ(g_observedMethod, static_cast<uint32_t>(methodDecrease));
    EXPECT_EQ(dynamic_cast<CNAAPolicyImp*>(policy.get())->state().lastMethod, 1u);
    FakeVideoEnc* enc = factory.bridge(4, 0);
    ASSERT_NE(enc, nullptr);
    ASSERT_TRUE(waitFor([&] { return enc->setCount() == 1; }));
    EXPECT_EQ(enc->lastSet().bitRate, 500u);  // nothing went out: down to the minimum

    // The policy gives the encoder back its configured format when it goes,
    // and the group manager's thread ends with the last adjuster.
    policy.reset();
    EXPECT_EQ(enc->restoreCount(), 1);
    EXPECT_FALSE(CGroupManager::instance()->threadRunning());
    Testing::ManualClock::uninstall();
}

TEST_F(EncodeAdjustTest, MinimumRatioRaisesTheFloor)
{
    CSharedOptions options(user(5, 0, 1));
    unsigned ratio = 60;
    ASSERT_TRUE(options.setAlgorithm(ALG_MIN_BITRATE_RATIO, 1, &ratio, 4));
    CEncodeAdjust adjuster(&options);
    ASSERT_TRUE(adjuster.setPolicy(AdjustBitrate));
    NetInfo down = report(methodDecrease, 100);
    EXPECT_TRUE(adjuster.executeAdjust(&down));
    EXPECT_EQ(factory.bridge(5, 0)->lastSet().bitRate, 2400u);
    Testing::LogCollector log;
    adjuster.dump();
    EXPECT_TRUE(log.contains("Fidelity: 0"));
}

}  // namespace

} // namespace vl_test_EncodeAdjustTest
