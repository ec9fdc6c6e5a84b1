#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <json/json.h>

#include "infra/component/ComPtr.h"
#include "infra/component/subscribe/Subscribe.h"
#include "infra/component/tests/ComponentFakes.h"

namespace vl_test_SubscribeTest {
namespace {

using namespace Zolva::Subscribe;
using Zolva::Component::TComPtr;
using Zolva::Infra::TFunction1;
using Zolva::Infra::TFunction2;
using Zolva::Infra::TFunction3;

// A component with one event: attach and detach take the notification
// procedure; each answers what the test sets.
template <class Proc>
class CDetector : public Zolva::Component::Testing::CountedObject {
public:
    bool attachProc(Proc proc)
    {
        ++attaches;
        if (attachResult)
            this->proc = proc;
        return attachResult;
    }
    bool detachProc(Proc)
    {
        ++detaches;
        return detachResult;
    }
    bool attachRef(const Proc& p) { return attachProc(p); }
    bool detachRef(const Proc& p) { return detachProc(p); }

    int attaches = 0;
    int detaches = 0;
    bool attachResult = true;
    bool detachResult = true;
    Proc proc;
};

// The video-statistics shape: default key.
typedef TFunction1<void, const Json::Value&> EventProc;
typedef TFunction1<bool, EventProc> EventAttachFn;
typedef CDetector<EventProc> Detector;
typedef TSubscribe<EventProc, EventAttachFn, TComPtr<Detector>> EventSubscribe;

bool invokeEvent(const EventAttachFn& fn, const EventProc& proc)
{
    return fn(proc);
}
void onEvent(const Json::Value&) {}

struct Bound {
    explicit Bound(Detector* d)
        : object(d, nullptr), attach(&Detector::attachProc, d), detach(&Detector::detachProc, d)
    {
    }
    TComPtr<Detector> object;
    EventAttachFn attach, detach;
};

class EventSubscription : public ::testing::Test {
protected:
    void SetUp() override { sub.setNotifyProcs(EventProc(&onEvent), EventSubscribe::Invoker(&invokeEvent)); }
    EventSubscribe sub;
    Detector* d1 = new Detector;
    Detector* d2 = new Detector;
    Bound b1{d1}, b2{d2};
};

TEST(Subscribe, NothingWorksBeforeTheProceduresAreSet)
{
    EventSubscribe sub;
    Bound b(new Detector);
    EXPECT_EQ(sub.attach(b.attach, b.detach, b.object), -1);
    EXPECT_EQ(sub.detach(b.detach), -1);
    EXPECT_FALSE(sub.bindProc(0x40001, 1, 1));
    Json::Value targets;
    EXPECT_FALSE(sub.getTargets(targets));

    sub.setNotifyProcs(EventProc(&onEvent), EventSubscribe::Invoker());  // no invoker yet
    EXPECT_EQ(sub.attach(b.attach, b.detach, b.object), -1);
    EXPECT_EQ(b.object->attaches, 0);
}

TEST_F(EventSubscription, AttachmentsAreSharedAndCounted)
{
    int id = sub.attach(b1.attach, b1.detach, b1.object);
    EXPECT_GT(id, 0x40000);
    EXPECT_EQ(sub.attach(b1.attach, b1.detach, b1.object), id);
    EXPECT_EQ(d1->attaches, 1);
    EXPECT_FALSE(d1->proc.empty());  // the component got the service's procedure

    int id2 = sub.attach(b2.attach, b2.detach, b2.object);
    EXPECT_GT(id2, id);
    EXPECT_EQ(d2->attaches, 1);

    EXPECT_EQ(sub.detach(b1.detach), id);
    EXPECT_EQ(d1->detaches, 0);
    EXPECT_EQ(sub.detach(b1.detach), id);
    EXPECT_EQ(d1->detaches, 1);
    EXPECT_EQ(sub.detach(b1.detach), -1);
    EXPECT_EQ(d1->detaches, 1);
}

TEST_F(EventSubscription, ComponentRefusalsLeaveTheRightState)
{
    d1->attachResult = false;
    EXPECT_EQ(sub.attach(b1.attach, b1.detach, b1.object), -1);
    d1->attachResult = true;
    int id = sub.attach(b1.attach, b1.detach, b1.object);
    EXPECT_GT(id, 0);
    EXPECT_EQ(d1->attaches, 2);

    d1->detachResult = false;
    EXPECT_EQ(sub.detach(b1.detach), -1);
    d1->detachResult = true;
    EXPECT_EQ(sub.detach(b1.detach), id);  // kept at count 1 and retried
    EXPECT_EQ(d1->detaches, 2);

    EXPECT_EQ(sub.detach(b2.detach), -1);  // matches no attachment
    EXPECT_EQ(d2->detaches, 0);
}

TEST_F(EventSubscription, DefaultKeyTargetsEverySubscriber)
{
    int id1 = sub.attach(b1.attach, b1.detach, b1.object);
    int id2 = sub.attach(b2.attach, b2.detach, b2.object);
    EXPECT_TRUE(sub.bindProc(id1, 11, 1));
    EXPECT_TRUE(sub.bindProc(id2, 22, 2));
    Json::Value targets;
    EXPECT_TRUE(sub.getTargets(targets));
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0]["params"]["SID"].asInt(), id1);
    EXPECT_EQ(targets[0]["callback"].asUInt(), 11u);
    EXPECT_EQ(targets[1]["params"]["SID"].asInt(), id2);
    EXPECT_TRUE(sub.unbindProc(id1, 11));
    EXPECT_FALSE(sub.unbindProc(id1, 11));
}

TEST(Subscribe, TeardownDetachesEveryAttachmentOnce)
{
    Detector* d1 = new Detector;
    Detector* d2 = new Detector;
    std::atomic<int> destroyed{0};
    {
        EventSubscribe sub;
        sub.setNotifyProcs(EventProc(&onEvent), EventSubscribe::Invoker(&invokeEvent));
        Bound b1(d1), b2(d2);
        d1->addRef();  // the test keeps both alive to read them afterwards
        d2->addRef();
        for (int i = 0; i < 3; ++i)
            sub.attach(b1.attach, b1.detach, b1.object);
        sub.attach(b2.attach, b2.detach, b2.object);
    }
    EXPECT_EQ(d1->detaches, 1);
    EXPECT_EQ(d2->detaches, 1);
    // The attachments gave their component references back.
    EXPECT_EQ(Zolva::Component::getRefCount(d1), 1);
    d1->release();
    d2->release();
}

// The PTZ shape: an int key (the channel).
typedef TFunction2<void, int, const Json::Value&> ChannelProc;
typedef TFunction1<bool, const ChannelProc&> ChannelAttachFn;
typedef CDetector<ChannelProc> Ptz;
typedef TSubscribe<ChannelProc, ChannelAttachFn, TComPtr<Ptz>, int> ChannelSubscribe;

bool invokeChannel(const ChannelAttachFn& fn, const int&, const ChannelProc& proc)
{
    return fn(proc);
}
void onChannel(int, const Json::Value&) {}

TEST(Subscribe, IntKeySelectsTheAttachmentsOfThatKey)
{
    ChannelSubscribe sub;
    sub.setNotifyProcs(ChannelProc(&onChannel), ChannelSubscribe::Invoker(&invokeChannel));
    Ptz* ptz = new Ptz;
    TComPtr<Ptz> object(ptz, nullptr);
    ChannelAttachFn attach(&Ptz::attachRef, ptz), detach(&Ptz::detachRef, ptz);
    int id3 = sub.attach(3, attach, detach, object);
    int id4 = sub.attach(4, attach, detach, object);
    int idEmpty = sub.attach(5, attach, detach, object);
    EXPECT_NE(id3, id4);
    EXPECT_EQ(ptz->attaches, 3);
    sub.bindProc(id3, 30, 1);
    sub.bindProc(id4, 40, 2);

    Json::Value targets;
    EXPECT_TRUE(sub.getTargets(3, targets, ChannelSubscribe::KeyPredicate()));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]["callback"].asUInt(), 30u);

    Json::Value none;
    EXPECT_FALSE(sub.getTargets(9, none, ChannelSubscribe::KeyPredicate()));
    EXPECT_TRUE(none.isNull());
    // An attachment matched, though nobody is bound to it.
    EXPECT_TRUE(sub.getTargets(5, none, ChannelSubscribe::KeyPredicate()));
    EXPECT_TRUE(none.isNull());
    EXPECT_GT(idEmpty, id4);

    EXPECT_EQ(sub.detach(4, detach), id4);
    EXPECT_EQ(sub.detach(4, detach), -1);
}

// The record-manager shape: a JSON filter as the key, and a predicate.
typedef TFunction2<void, const Json::Value&, const int&> RecordProc;
typedef TFunction2<bool, const Json::Value, const RecordProc&> RecordAttachFn;
typedef TSubscribe<RecordProc, RecordAttachFn, TComPtr<Zolva::Component::Testing::CountedObject>, Json::Value>
    RecordSubscribe;

struct Recorder {
    bool attach(const Json::Value key, const RecordProc&)
    {
        keys.append(key);
        return true;
    }
    Json::Value keys{Json::arrayValue};
};

bool invokeRecord(const RecordAttachFn& fn, const Json::Value& key, const RecordProc& proc)
{
    return fn(key, proc);
}
void onRecord(const Json::Value&, const int&) {}

// An event belongs to a filter when its channel is one of the filter's.
bool channelInFilter(const Json::Value& event, const Json::Value& filter)
{
    for (const Json::Value& c : filter["Channels"])
        if (c == event["Channel"])
            return true;
    return false;
}

TEST(Subscribe, JsonKeyWithAPredicate)
{
    Recorder rec;  // outlives the subscription, whose teardown detaches
    RecordSubscribe sub;
    sub.setNotifyProcs(RecordProc(&onRecord), RecordSubscribe::Invoker(&invokeRecord));
    RecordAttachFn attach(&Recorder::attach, &rec);
    TComPtr<Zolva::Component::Testing::CountedObject> object(new Zolva::Component::Testing::CountedObject, nullptr);
    Json::Value f1, f2;
    f1["Channels"].append(0);
    f1["Channels"].append(1);
    f2["Channels"].append(2);
    int id1 = sub.attach(f1, attach, attach, object);
    int id2 = sub.attach(f2, attach, attach, object);
    EXPECT_EQ(sub.attach(f1, attach, attach, object), id1);  // equal JSON: the same attachment
    EXPECT_EQ(rec.keys.size(), 2u);
    EXPECT_EQ(rec.keys[0], f1);  // the key reached the component
    sub.bindProc(id1, 1, 10);
    sub.bindProc(id2, 2, 20);

    Json::Value event;
    event["Channel"] = 1;
    Json::Value targets;
    EXPECT_TRUE(sub.getTargets(event, targets, RecordSubscribe::KeyPredicate(&channelInFilter)));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]["id"].asInt(), 10);
}

// Many first subscriptions at once on a fresh subscription: none is lost.
TEST(Subscribe, ConcurrentFirstUseLosesNoSubscription)
{
    for (int round = 0; round < 50; ++round) {
        EventSubscribe sub;
        Detector* d = new Detector;
        Bound b(d);
        const int threads = 8;
        std::atomic<int> ready{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                ++ready;
                while (ready.load() < threads) {
                }
                sub.setNotifyProcs(EventProc(&onEvent), EventSubscribe::Invoker(&invokeEvent));
                int sid = sub.attach(b.attach, b.detach, b.object);
                ASSERT_GT(sid, 0);
                ASSERT_TRUE(sub.bindProc(sid, 100 + t, t + 1));
            });
        }
        for (std::thread& t : pool)
            t.join();
        Json::Value targets;
        ASSERT_TRUE(sub.getTargets(targets));
        ASSERT_EQ(targets.size(), static_cast<unsigned>(threads)) << "round " << round;
    }
}

// Attachment ids come from one process-wide counter, whatever the service.
TEST(Subscribe, AttachmentIdsIncreaseAcrossSubscriptions)
{
    EventSubscribe events;
    events.setNotifyProcs(EventProc(&onEvent), EventSubscribe::Invoker(&invokeEvent));
    ChannelSubscribe channels;
    channels.setNotifyProcs(ChannelProc(&onChannel), ChannelSubscribe::Invoker(&invokeChannel));
    Bound b(new Detector);
    Ptz* ptz = new Ptz;
    TComPtr<Ptz> object(ptz, nullptr);
    ChannelAttachFn attach(&Ptz::attachRef, ptz), detach(&Ptz::detachRef, ptz);

    int a = events.attach(b.attach, b.detach, b.object);
    int c = channels.attach(1, attach, detach, object);
    int d = channels.attach(2, attach, detach, object);
    EXPECT_GT(a, 0x40000);
    EXPECT_GT(c, a);
    EXPECT_GT(d, c);
}

// A component whose detach waits until the test lets it go, so that the
// subscription can be used while the component detaches.
class CSlowDetector : public Zolva::Component::Testing::CountedObject {
public:
    bool attachProc(EventProc)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++attaches;
        attached = true;
        return true;
    }
    bool detachProc(EventProc)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++detaches;
        m_inDetach = true;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_released; });
        m_inDetach = false;
        m_released = false;
        attached = false;
        return true;
    }
    void waitInDetach()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return m_inDetach; });
    }
    void letDetachEnd()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    int attaches = 0;
    int detaches = 0;
    bool attached = false;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_inDetach = false;
    bool m_released = false;
};

typedef TSubscribe<EventProc, EventAttachFn, TComPtr<CSlowDetector>> SlowSubscribe;

// While the component runs the detach of an attachment's last use, other
// subscriptions to the same object come and go; the attachment stays
// exactly when a use is left, and the component then holds the procedure.
TEST(Subscribe, UsesAddedWhileTheLastDetachRunsAreKept)
{
    struct Row {
        const char* what;
        int attaches;  // made while the component detaches
        int detaches;  // made after those
        bool kept;
    } rows[] = {
        {"nothing meanwhile", 0, 0, false},
        {"one attach", 1, 0, true},
        {"one attach and its detach", 1, 1, false},
        {"two attaches, one detach", 2, 1, true},
    };
    for (const Row& row : rows) {
        SlowSubscribe sub;
        sub.setNotifyProcs(EventProc(&onEvent), SlowSubscribe::Invoker(&invokeEvent));
        CSlowDetector* d = new CSlowDetector;
        TComPtr<CSlowDetector> object(d, nullptr);
        EventAttachFn attach(&CSlowDetector::attachProc, d), detach(&CSlowDetector::detachProc, d);
        const int id = sub.attach(attach, detach, object);
        ASSERT_GT(id, 0) << row.what;

        int lastDetach = 0;
        std::thread last([&] { lastDetach = sub.detach(detach); });
        d->waitInDetach();
        for (int i = 0; i < row.attaches; ++i)
            EXPECT_EQ(sub.attach(attach, detach, object), id) << row.what;
        for (int i = 0; i < row.detaches; ++i)
            EXPECT_EQ(sub.detach(detach), id) << row.what;
        d->letDetachEnd();
        last.join();
        EXPECT_EQ(lastDetach, id) << row.what;

        EXPECT_EQ(d->attached, row.kept) << row.what;
        EXPECT_EQ(d->attaches, row.kept ? 2 : 1) << row.what;
        if (row.kept) {
            // The use that is left ends it for good.
            std::thread end([&] { EXPECT_EQ(sub.detach(detach), id) << row.what; });
            d->waitInDetach();
            d->letDetachEnd();
            end.join();
            EXPECT_FALSE(d->attached) << row.what;
        }
        EXPECT_EQ(sub.detach(detach), -1) << row.what;
        EXPECT_EQ(d->detaches, row.kept ? 2 : 1) << row.what;
    }
}

} // namespace
} // namespace vl_test_SubscribeTest
