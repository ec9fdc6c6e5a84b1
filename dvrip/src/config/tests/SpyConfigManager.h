// A configuration store for the configuration-command tests: holds tables
// the test puts in, answers getConfig like the device's store (a missing
// table is null; `refused` names make it answer false), and records every
// setConfig (table, value, caller word, option) without storing it, as the
// device's store acknowledges a DVRIP caller. Registered for "Local" while
// a CSpyStore lives.
#pragma once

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

    bool getConfig(const char* name, Json::Value& table) override
    {
        if (name == nullptr || *name == '\0' || refused.count(name) != 0)
            return false;
        table = tables.isMember(name) ? tables[name] : Json::Value();
        return true;
    }
    bool setConfig(const char* name, const Json::Value& table, int& callerWord, int option) override
    {
        changes.push_back({name ? name : "", table, callerWord, option});
        callerWord |= wordToReturn;
        return true;
    }

    // The value of the last change of a table; null when there was none.
    Json::Value lastChange(const std::string& table) const
    {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->table == table)
                return it->value;
        return Json::Value();
    }
    std::vector<std::string> changedTables() const
    {
        std::vector<std::string> names;
        for (const Change& c : changes)
            names.push_back(c.table);
        return names;
    }

    Json::Value tables{Json::objectValue};
    std::set<std::string> refused;
    std::vector<Change> changes;
    int wordToReturn = 0;  // flags an observer would OR into the caller word
};

struct CFrameworkUp {
    CFrameworkUp() { Component::initComponentFramework(); }
};

// The spy, registered for "Local" for the store's life.
struct CSpyStore {
    CFrameworkUp framework;
    CSpyConfigManager spy;
    DVRIPTest::TFakeFactory<Manager::IConfigManager> factory{&spy};
};

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
