// IFakeThing ("FakeThing"): a device interface of the tests' own, with one
// operation and an event subscription, for the service template and its
// callback gate. CFakeThing is the test-owned component (TFake); its events
// are fired by the test, under the lock its detach takes, as the device's
// signals do. CFreshThingFactory makes a new object per lookup, deleted by
// its last release.
#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

#include <json/value.h>

#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace RPCServer {
namespace Fakes {

class IFakeThing : public Component::IUnknown {
public:
    typedef Infra::TFunction1<void, const Json::Value&> Proc;
    typedef Infra::TFunction1<bool, const Proc&> AttachFn;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
        virtual Component::IUnknown* create(int channel)
        {
            lastChannel = channel;
            return create();
        }
        virtual bool query(int& channels)
        {
            channels = 3;
            return true;
        }
        std::atomic<int> lastChannel{-100};
    };

    static const char* iid() { return "FakeThing"; }

    virtual bool poke(unsigned value) = 0;
    virtual bool attachProc(const Proc& proc) = 0;
    virtual bool detachProc(const Proc& proc) = 0;
};

class CFakeThing : public DVRIPTest::TFake<IFakeThing> {
public:
    bool poke(unsigned value) override
    {
        lastPoke = value;
        ++pokes;
        return true;
    }

    bool attachProc(const Proc& proc) override
    {
        ++attachCalls;
        if (concurrentEntry) {
            // Stays inside a moment, so that a second attach of another
            // thread that nothing holds back meets this one here.
            ++m_inside;
            for (int i = 0; i < 200 && m_inside == 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (m_inside > 1)
                overlapped = true;
            --m_inside;
        }
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        m_procs.push_back(proc);
        return true;
    }

    bool detachProc(const Proc& proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++detachCalls;
        if (refuseDetach)
            return false;
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (*it == proc) {
                m_procs.erase(it);
                return true;
            }
        }
        return false;
    }

    // Calls every attached procedure (also one whose detach it refused);
    // the number called.
    int fire(const Json::Value& event)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        for (const Proc& proc : m_procs)
            proc(event);
        return static_cast<int>(m_procs.size());
    }

    size_t attached()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs.size();
    }

    std::atomic<unsigned> lastPoke{0};
    std::atomic<int> pokes{0};
    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};
    std::atomic<bool> refuseDetach{false};
    std::atomic<bool> concurrentEntry{false};
    std::atomic<bool> overlapped{false};

private:
    // Held while firing: detach waits for a call in progress.
    std::recursive_mutex m_mutex;
    std::list<Proc> m_procs;
    std::atomic<int> m_inside{0};
};

// Deleted by its last release; counts the objects alive.
class CFreshThing : public IFakeThing {
public:
    CFreshThing() { ++alive(); }
    ~CFreshThing() override { --alive(); }
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("FreshThing", 1, 0, 0, "0", "Jan  1 2020"); }
    bool poke(unsigned value) override { return value != 0; }
    bool attachProc(const Proc&) override { return false; }
    bool detachProc(const Proc&) override { return false; }
    static std::atomic<int>& alive()
    {
        static std::atomic<int> count{0};
        return count;
    }
};

class CFreshThingFactory : public IFakeThing::IFactory {
public:
    CFreshThingFactory() { registerFactory(IFakeThing::iid()); }
    ~CFreshThingFactory() override { unregisterFactory(IFakeThing::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return new CFreshThing; }
};

} // namespace Fakes
} // namespace RPCServer
} // namespace Zolva
