// A configuration manager that stores every caller's tables, accepts
// subscriptions and reports each change to the procedures attached to the
// table's base name; it records what the service passed. A client switches
// its refusal to detach with the table "FakeControl" {"refuseDetach"}. It replaces the
// local component by registering its factory later.
#pragma once

#include <list>
#include <mutex>
#include <string>
#include <utility>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {
namespace Fakes {

class CFakeConfigManager : public IConfigManager {
public:
    struct Record {
        int attachCalls = 0;
        int detachCalls = 0;
        int attached = 0;
        std::string lastName;
        Json::Value lastTable;
        int lastFlags = -1;
        int64_t lastLength = -1;
        bool refuseAttach = false;
        bool refuseDetach = false;
        int resultWord = 0;
    };

    static CFakeConfigManager*& current()
    {
        static CFakeConfigManager* p = nullptr;
        return p;
    }

    CFakeConfigManager() { current() = this; }
    ~CFakeConfigManager() override { current() = nullptr; }

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("FakeConfigManager", 1, 0, 0, "", __DATE__); }

    Record record()
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_record;
    }
    void refuseAttach(bool refuse)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_record.refuseAttach = refuse;
    }
    // A manager that keeps a procedure it was asked to give back.
    void refuseDetach(bool refuse)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_record.refuseDetach = refuse;
    }
    void setResultWord(int word)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_record.resultWord = word;
    }
    void put(const std::string& name, const Json::Value& table)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_tables[name] = table;
    }
    Json::Value stored(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_tables.isMember(name) ? m_tables[name] : Json::Value();
    }
    // Reports a change of `name` to the procedures of its base name, on
    // the calling thread, with no lock held.
    void fire(const std::string& name, const Json::Value& table)
    {
        std::list<ChangeProc> procs;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            const std::string key = name.substr(0, name.find('['));
            for (const auto& p : m_procs)
                if (p.first == key)
                    procs.push_back(p.second);
        }
        for (const ChangeProc& p : procs)
            p(name.c_str(), table, 0);
    }

    bool getConfig(const char* name, Json::Value& table) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_record.lastName = name;
        table = m_tables.isMember(name) ? m_tables[name] : Json::Value();
        return true;
    }
    // The defaults are the stored tables.
    bool getDefault(const char* name, Json::Value& table) override { return getConfig(name, table); }
    bool setConfig(const char* name, const Json::Value& table, int& word, int flags) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_record.lastName = name;
            m_record.lastTable = table;
            m_record.lastFlags = flags;
            m_tables[name] = table;
            word = m_record.resultWord;
            // The switch a client can reach.
            if (std::string(name) == "FakeControl" && table.isObject() && table.isMember("refuseDetach"))
                m_record.refuseDetach = Utils::jsonGetBool(table, "refuseDetach");
        }
        fire(name, table);
        return true;
    }
    bool deleteConfig(const char* name, int& word, int flags) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_record.lastName = name;
        m_record.lastFlags = flags;
        word = m_record.resultWord;
        return true;
    }
    bool importPackConfig(int64_t length, const Memory::CPacket&) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_record.lastLength = length;
        return true;
    }
    bool attach(const char* name, ChangeProc proc) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ++m_record.attachCalls;
        if (m_record.refuseAttach)
            return false;
        m_procs.emplace_back(name, proc);
        ++m_record.attached;
        return true;
    }
    bool detach(const char* name, ChangeProc proc, int) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ++m_record.detachCalls;
        if (m_record.refuseDetach)
            return false;
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (it->first == name && it->second == proc) {
                m_procs.erase(it);
                --m_record.attached;
                return true;
            }
        }
        return false;
    }

private:
    std::recursive_mutex m_mutex;
    Record m_record;
    Json::Value m_tables{Json::objectValue};
    std::list<std::pair<std::string, ChangeProc>> m_procs;
};

// Registers a configuration manager of class M as the "Local" one, made
// once and handed out to every lookup.
template <class M>
class TConfigManagerFactory : public IConfigManager::IFactory {
public:
    TConfigManagerFactory()
    {
        M* object = new M;
        Component::Detail::takeInstanceObject(object);
        m_object.reset(object);
        registerFactory(IConfigManager::iid());
    }
    ~TConfigManagerFactory() override { unregisterFactory(IConfigManager::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return m_object.get(); }
    M* manager() { return m_object.get(); }

private:
    Component::TComPtr<M> m_object;
};

typedef TConfigManagerFactory<CFakeConfigManager> CFakeConfigManagerFactory;

} // namespace Fakes
} // namespace Manager
} // namespace Zolva
