#include "rpcserver/helper/RequestHelper.h"

#include <cstring>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace RPCServer {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIntegral(const Json::Value& v)
{
    const Json::ValueType t = v.type();
    return t == Json::intValue || t == Json::uintValue || t == Json::booleanValue;
}

// A name step: the member of an object, nothing for anything else. Null
// counts as an object without members.
const Json::Value* stepName(const Json::Value* v, const char* begin, const char* end)
{
    if (!v->isObject())
        return nullptr;
    return v->find(begin, end);
}

const Json::Value* stepIndex(const Json::Value* v, uint64_t index)
{
    if (!v->isArray() || index >= v->size())
        return nullptr;
    return &(*v)[static_cast<Json::ArrayIndex>(index)];
}

} // namespace

const Json::Value* resolveParamPath(const Json::Value& request, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const Json::Value* v = &request;
    const char* p = path;
    if (*p == '.')
        ++p;
    while (*p != '\0') {
        if (*p == '[') {
            ++p;
            if (!isDigit(*p))
                return nullptr;
            uint64_t index = 0;
            while (isDigit(*p)) {
                index = index * 10 + static_cast<uint64_t>(*p - '0');
                if (index > 0xFFFFFFFFull)
                    return nullptr;
                ++p;
            }
            if (*p != ']')
                return nullptr;
            ++p;
            v = stepIndex(v, index);
        } else {
            const char* begin = p;
            while (*p != '\0' && *p != '.' && *p != '[')
                ++p;
            if (p == begin)
                return nullptr;
            v = stepName(v, begin, p);
        }
        if (v == nullptr)
            return nullptr;
        if (*p == '.') {
            ++p;
            if (*p == '\0' || *p == '.' || *p == '[')
                return nullptr;
        }
    }
    return v;
}

namespace Detail {

bool convertParam(const Json::Value& v, int& out)
{
    if (!isIntegral(v))
        return false;
    out = Utils::jsonToInt(v);
    return true;
}

bool convertParam(const Json::Value& v, unsigned int& out)
{
    if (!isIntegral(v))
        return false;
    out = Utils::jsonToUInt(v);
    return true;
}

bool convertParam(const Json::Value& v, double& out)
{
    if (!isIntegral(v) && v.type() != Json::realValue)
        return false;
    out = Utils::jsonToDouble(v);
    return true;
}

bool convertParam(const Json::Value& v, bool& out)
{
    if (v.type() != Json::booleanValue)
        return false;
    out = v.asBool();
    return true;
}

bool convertParam(const Json::Value& v, std::string& out)
{
    if (v.type() != Json::stringValue)
        return false;
    out = v.asString();
    return true;
}

bool convertParam(const Json::Value& v, Json::Value& out)
{
    out = v;
    return true;
}

} // namespace Detail

bool checkRequestObject(const Json::Value& request, uint32_t id)
{
    return matchesRequestObject(request, id) || hasZeroObjectMember(request) || hasNoObjectMember(request);
}

bool matchesRequestObject(const Json::Value& request, uint32_t id)
{
    return getParam<unsigned int>(request, ".object", 0u) == id;
}

bool hasZeroObjectMember(const Json::Value& request)
{
    if (!request.isObject())
        return false;
    const Json::Value* object = request.find("object", "object" + 6);
    if (object == nullptr)
        return false;
    // A negative number is not 0 in any reading.
    switch (object->type()) {
    case Json::intValue:
        return object->asLargestInt() == 0;
    case Json::uintValue:
        return object->asLargestUInt() == 0;
    case Json::booleanValue:
        return !object->asBool();
    default:
        return false;
    }
}

bool hasNoObjectMember(const Json::Value& request)
{
    return (request.isNull() || request.isObject()) && !request.isMember("object");
}

bool hasRequestObject(const Json::Value& request)
{
    return getParam<unsigned int>(request, ".object", 0u) != 0;
}

bool getIntMember(const Json::Value& obj, const char* name, int& out)
{
    if (!obj.isObject() || name == nullptr)
        return false;
    const Json::Value* v = obj.find(name, name + std::strlen(name));
    if (v == nullptr || v->type() != Json::intValue)
        return false;
    out = Utils::jsonToInt(*v);
    return true;
}

bool getIntOrUIntMember(const Json::Value& obj, const char* name, int& out)
{
    int value = 0;
    if (getIntMember(obj, name, value)) {
        if (value < 0)
            return false;
        out = value;
        return true;
    }
    if (!obj.isObject() || name == nullptr)
        return false;
    const Json::Value* v = obj.find(name, name + std::strlen(name));
    if (v == nullptr || v->type() != Json::uintValue)
        return false;
    out = static_cast<int>(v->asLargestUInt());
    return true;
}

int findNameIndex(const NameValue (&table)[4], const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < 4; ++i) {
        if (table[i].name != nullptr && std::strcmp(table[i].name, name) == 0)
            return i;
    }
    return -1;
}

int findNameValue(const NameValue (&table)[4], const char* name, int def)
{
    const int i = findNameIndex(table, name);
    return i < 0 ? def : table[i].value;
}

} // namespace RPCServer
} // namespace Zolva
