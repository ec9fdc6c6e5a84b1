// Small components, factories and a client shaped like the local client,
// for the framework's tests.
#pragma once

#include <atomic>
#include <string>

#include "infra/component/Client.h"
#include "infra/component/ClientInstanceList.h"
#include "infra/component/ComponentError.h"
#include "infra/component/Factory.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace Component {
namespace Testing {

// Counts destroy calls; the object deletes itself as the components do.
class CountedObject : public virtual IUnknown {
public:
    explicit CountedObject(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {}
    void destroy() override
    {
        if (m_destroyed)
            ++*m_destroyed;
        delete this;
    }
    Infra::CVersion getVersion() override { return Infra::CVersion("CountedObject", 1, 0, 0, "", __DATE__); }

private:
    std::atomic<int>* m_destroyed;
};

// An interface with a parameterless and two argument-taking create forms
// and a query, as the device interfaces declare them.
class IFake : public virtual IUnknown {
public:
    static const char* iid() { return "Fake::Fake"; }
    class IFactory : public IFactoryUnknown {
    public:
        virtual IUnknown* create() = 0;
        virtual IUnknown* create(int) { return nullptr; }
        virtual IUnknown* create(const std::string&) { return nullptr; }
        virtual bool query(int& count) { return false; }
    };
    virtual int value() = 0;
};

// A second interface, for objects of the wrong type.
class IOther : public virtual IUnknown {
public:
    static const char* iid() { return "Other"; }
    class IFactory : public IFactoryUnknown {
    public:
        virtual IUnknown* create() = 0;
    };
};

class CFake : public IFake, public CountedObject {
public:
    explicit CFake(std::atomic<int>* destroyed = nullptr, int v = 0) : CountedObject(destroyed), m_value(v) {}
    int value() override { return m_value; }

private:
    int m_value;
};

class COther : public IOther, public CountedObject {
public:
    explicit COther(std::atomic<int>* destroyed = nullptr) : CountedObject(destroyed) {}
};

enum class FakeMode { shared, fresh, null };

// Registers itself under IFake's id for its class name, as a module's
// initialiser would construct it.
class CFakeFactory : public IFake::IFactory {
public:
    CFakeFactory(const char* cls, FakeMode mode) : m_cls(cls), m_mode(mode)
    {
        registerFactory(IFake::iid());
    }
    ~CFakeFactory() override
    {
        unregisterFactory(IFake::iid());
        // The creation reference and the one added at first use.
        if (m_shared && m_shared->release() > 0)
            m_shared->release();
    }
    const char* clsid() override { return m_cls; }
    IUnknown* create() override
    {
        ++creates;
        switch (m_mode) {
        case FakeMode::shared:
            // Kept with a reference of the factory's own, so the instance
            // outlives its holders.
            if (!m_shared) {
                m_shared = new CFake(&destroyed, 7);
                m_shared->addRef();
            }
            return m_shared;
        case FakeMode::fresh:
            return new CFake(&destroyed, 7);
        case FakeMode::null:
            return nullptr;
        }
        return nullptr;
    }
    IUnknown* create(int n) override
    {
        ++creates;
        return new CFake(&destroyed, 1000 + n);
    }
    IUnknown* create(const std::string& name) override
    {
        ++creates;
        return new CFake(&destroyed, 2000 + static_cast<int>(name.size()));
    }
    bool query(int& count) override
    {
        count = 3;
        return true;
    }

    std::atomic<int> destroyed{0};
    std::atomic<int> creates{0};
    CFake* m_shared = nullptr;

private:
    const char* m_cls;
    FakeMode m_mode;
};

// A client shaped like the local client: its id comes from a counter, its
// login result is set by the test.
class CFakeClient : public IClient {
public:
    CFakeClient(int id, bool loginResult, std::atomic<int>* logouts, std::atomic<int>* destroyed)
        : m_id(id), m_logouts(logouts), m_destroyed(destroyed), loginResult(loginResult)
    {
    }
    void destroy() override
    {
        if (m_destroyed)
            ++*m_destroyed;
        delete this;
    }
    Infra::CVersion getVersion() override { return Infra::CVersion("CFakeClient", 1, 0, 0, "", __DATE__); }
    bool checkBroken() override { return broken; }
    bool login() override
    {
        ++logins;
        return loginResult;
    }
    bool logout() override
    {
        if (m_logouts)
            ++*m_logouts;
        return true;
    }
    bool getID(int& id) override
    {
        id = m_id;
        return true;
    }

    std::atomic<int> logins{0};
    std::atomic<bool> broken{false};

private:
    int m_id;
    std::atomic<int>* m_logouts;
    std::atomic<int>* m_destroyed;

public:
    std::atomic<bool> loginResult;
};

class CFakeClientFactory : public IClient::IFactory {
public:
    explicit CFakeClientFactory(const char* cls, bool loginResult = true) : m_cls(cls), loginResult(loginResult)
    {
        registerFactory(IClient::iid());
    }
    ~CFakeClientFactory() override { unregisterFactory(IClient::iid()); }
    const char* clsid() override { return m_cls; }
    IUnknown* create(const ServerInfo&) override
    {
        if (failCreate)
            return nullptr;
        CFakeClient* c = new CFakeClient(++m_nextId, loginResult, &logouts, &destroyed);
        last = c;
        return c;
    }

    std::atomic<int> logouts{0};
    std::atomic<int> destroyed{0};
    CFakeClient* last = nullptr;
    bool failCreate = false;

private:
    const char* m_cls;
    std::atomic<int> m_nextId{0};

public:
    bool loginResult;
};

}  // namespace Testing
}  // namespace Component
}  // namespace Zolva
