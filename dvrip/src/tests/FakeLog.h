// A device log and a product-definition box of the test's own for the log
// manager: the box names the log types the device keeps ("DVRIPLogType"),
// the log notes every entry it is given.
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/ILog.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIPTest {

class FakeLogTypesBox : public TFake<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        if (std::string(name) == "DVRIPLogType") {
            value = types;
        }
        return true;
    }
    Json::Value types;
};

class FakeLog : public TFake<Manager::ILog> {
public:
    bool addLog(const char* name, const Json::Value& data, int flags) override
    {
        Infra::CGuard guard(lock);
        names.push_back(name);
        datas.push_back(data);
        flagWords.push_back(flags);
        return true;
    }
    size_t count()
    {
        Infra::CGuard guard(lock);
        return names.size();
    }
    Infra::CMutex lock;
    std::vector<std::string> names;
    std::vector<Json::Value> datas;
    std::vector<int> flagWords;
};

}  // namespace DVRIPTest
}  // namespace Zolva
