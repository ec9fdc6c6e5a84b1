// Test doubles for components that this device does not have (or whose
// stubs answer nothing): TFakeFactory registers an object of the test's own
// for the client "Local" under the interface's id; the registry's last
// registration wins, so it also replaces a factory of the device.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "dvrip/src/core/UserHelper.h"
#include "infra/component/Client.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIPTest {

// Base of a fake whose life the test owns: references are counted, but
// dropping the last one does not delete it. The test's own reference is
// counted too, so the count rests at 2 while nobody else holds the fake.
template <class I>
class TFake : public I {
public:
    TFake() { this->addRef(); }
    void destroy() override {}
    Infra::CVersion getVersion() override { return Infra::CVersion("Fake", 1, 0, 0, "0", "Jan  1 2020"); }
};

// A service thread may still be giving back its reference to a fake after
// the test has seen what its call did. Waits until nobody but the test holds
// the fake (true), so that it can be destroyed: its own destructor would come
// too late, after the parts of the derived class are gone.
template <class I>
bool holdersGone(TFake<I>& fake)
{
    return TestSupport::waitFor([&fake] { return Component::getRefCount(&fake) <= 2; });
}

template <class I>
class TFakeFactory : public I::IFactory {
public:
    explicit TFakeFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TFakeFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return m_object; }

private:
    I* m_object;
};

// Factories whose create takes an instance name.
template <class I>
class TFakeNamedFactory : public I::IFactory {
public:
    explicit TFakeNamedFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TFakeNamedFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const char* name) override
    {
        lastName = name != nullptr ? name : "";
        return m_object;
    }
    std::string lastName;

private:
    I* m_object;
};

// Hands out one object for every creation and notes the arguments.
template <class I, class... Args>
class TFakeArgsFactory : public I::IFactory {
public:
    explicit TFakeArgsFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TFakeArgsFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(Args... args) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.emplace_back(args...);
        return m_object;
    }
    std::vector<std::tuple<Args...>> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    I* m_object;
    std::mutex m_lock;
    std::vector<std::tuple<Args...>> m_calls;
};

// Factories whose create takes a channel (or port) number and that count
// the channels: `count`, none by default.
template <class I>
class TFakeCountedFactory : public I::IFactory {
public:
    explicit TFakeCountedFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TFakeCountedFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    bool query(int& n) override
    {
        n = count;
        return true;
    }
    Component::IUnknown* create(int) override { return m_object; }
    int count = 0;

private:
    I* m_object;
};

using Zolva::TestSupport::waitFor;

// A session client whose rights a rule of the test decides.
class CRightsClient : public Component::IClient {
public:
    typedef bool (*Rule)(const char* right);
    explicit CRightsClient(Rule allowed) : m_allowed(allowed) {}
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("CRightsClient", 1, 0, 0, "", __DATE__); }
    bool checkBroken() override { return false; }
    bool login() override { return true; }
    bool logout() override { return true; }
    bool getID(int& id) override
    {
        id = 1;
        return true;
    }
    bool hasAuthority(const char* right) override { return m_allowed(right); }

private:
    Rule m_allowed;
};

// Registers rights clients of the client class `clientClass`.
class CRightsClientFactory : public Component::IClient::IFactory {
public:
    CRightsClientFactory(const char* clientClass, CRightsClient::Rule allowed)
        : m_class(clientClass), m_allowed(allowed)
    {
        registerFactory(Component::IClient::iid());
    }
    ~CRightsClientFactory() override { unregisterFactory(Component::IClient::iid()); }
    const char* clsid() override { return m_class; }
    Component::IUnknown* create(const Component::ServerInfo&) override { return new CRightsClient(m_allowed); }

private:
    const char* m_class;
    CRightsClient::Rule m_allowed;
};

// Makes "admin", with a client of the client class `clientClass` (a
// CRightsClientFactory's), the user of `helper` and `helper` the user of
// `session`; false when no client could be made.
inline bool logInSession(DVRIP::CUserHelper& helper, DVRIP::SesionInfo_t& session, const char* clientClass)
{
    Component::ServerInfo info{};
    info.address = "127.0.0.1";
    info.userName = "admin";
    Component::TComPtr<Component::IClient> client = Component::getComponentInstance<Component::IClient>(
        info, Component::ClassID(clientClass), Component::emptyServerInfo);
    if (!client)
        return false;
    helper.setUser(client);
    helper.setUserName("admin");
    session.user = &helper;
    return true;
}

} // namespace DVRIPTest
} // namespace Zolva
