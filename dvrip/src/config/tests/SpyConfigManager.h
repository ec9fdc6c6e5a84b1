// A configuration store for the configuration-command tests: holds tables
// the test puts in, answers getConfig like the device's store (a missing
// table is null; `refused` names make it answer false), and records every
// setConfig (table, value, caller word, option) without storing it, as the
// device's store acknowledges a DVRIP caller. Registered for "Local" while
// a CSpyStore lives.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/ComponentModule.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

class CSpyConfigManager : public DVRIPTest::TFake<Manager::IConfigManager> {
public:
    struct Change {
        std::string table;
        Json::Value value;
        int callerWord;
        int option;
    };

    // The store is called on the service's thread; a test that talks to a
    // running service fills and reads it through the locked members
    // (setTables, changesMade, lastChange, changedTables). Tests that call
    // the handlers on their own thread use the fields directly.
    ~CSpyConfigManager() override { std::lock_guard<std::mutex> guard(m_lock); }

    bool getConfig(const char* name, Json::Value& table) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (name == nullptr || *name == '\0' || refused.count(name) != 0)
            return false;
        table = tables.isMember(name) ? tables[name] : Json::Value();
        return true;
    }
    bool setConfig(const char* name, const Json::Value& table, int& callerWord, int option) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        changes.push_back({name ? name : "", table, callerWord, option});
        callerWord |= wordToReturn;
        return true;
    }

    void setTables(const Json::Value& value)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        tables = value;
    }
    std::vector<Change> changesMade() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return changes;
    }
    // The value of the last change of a table; null when there was none.
    Json::Value lastChange(const std::string& table) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->table == table)
                return it->value;
        return Json::Value();
    }
    std::vector<std::string> changedTables() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> names;
        for (const Change& c : changes)
            names.push_back(c.table);
        return names;
    }

    Json::Value tables{Json::objectValue};
    std::set<std::string> refused;
    std::vector<Change> changes;
    int wordToReturn = 0;  // flags an observer would OR into the caller word

private:
    mutable std::mutex m_lock;
};

struct CFrameworkUp {
    CFrameworkUp() { Component::initComponentFramework(); }
};

// The spy, registered for "Local" for the store's life. It ends once no
// call of a service thread holds it any more.
struct CSpyStore {
    ~CSpyStore()
    {
        factory.reset();
        DVRIPTest::holdersGone(spy);
    }
    CFrameworkUp framework;
    CSpyConfigManager spy;
    std::unique_ptr<DVRIPTest::TFakeFactory<Manager::IConfigManager>> factory{
        new DVRIPTest::TFakeFactory<Manager::IConfigManager>(&spy)};
};

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
