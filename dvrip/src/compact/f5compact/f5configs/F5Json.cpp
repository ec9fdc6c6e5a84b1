#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"

#include <json/value.h>

#include "dvrip/src/core/NameValue.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace F5Json {

bool isBool(const Json::Value& v)
{
    return v.isBool();
}

bool isString(const Json::Value& v)
{
    return v.isString();
}

bool isInt(const Json::Value& v)
{
    return Utils::jsonIsSignedInt32(v);
}

bool isAnyInt(const Json::Value& v)
{
    return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}

Json::Value* member(Json::Value* v, const char* key)
{
    return v != nullptr ? Utils::jsonMemberToWrite(*v, key) : nullptr;
}

Json::Value* element(Json::Value* v, int64_t index)
{
    return v != nullptr ? Utils::jsonIndexToWrite(*v, index) : nullptr;
}

bool passes(const Json::Value& from, const char* fromKey, Test test)
{
    return Utils::jsonHasMember(from, fromKey) && (test == nullptr || test(Utils::jsonMember(from, fromKey)));
}

bool copyMember(const Json::Value& from, const char* fromKey, Json::Value* to, const char* toKey, Test test)
{
    if (!passes(from, fromKey, test))
        return false;
    const Json::Value& v = Utils::jsonMember(from, fromKey);
    Json::Value* place = member(to, toKey);
    if (place == nullptr)
        return false;
    *place = v;
    return true;
}

int lookupName(const NameValue* table, const Json::Value& v)
{
    if (!v.isString())
        return -1;
    int row = NameValueIndexByName(table, v.asCString());
    return row >= 0 ? table[row].value : -1;
}

}  // namespace F5Json
}  // namespace DVRIP
}  // namespace Zolva
