#include "rpcserver/helper/RequestHelper.h"

#include <cstdint>
#include <cstring>
#include <limits>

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

// The protocol's integers are 32-bit words: a peer's number in
// -2^31..2^32-1 (or a boolean) is one, and the readers take its low 32 bits,
// so -1 read unsigned is 4294967295 and 2^31 read signed is -2^31. A number
// outside that range counts as a real number, which no integer reader takes.
bool toWord(const Json::Value& v, uint32_t& word)
{
    switch (v.type()) {
    case Json::booleanValue:
        word = v.asBool() ? 1u : 0u;
        return true;
    case Json::intValue: {
        const int64_t x = Utils::jsonToInt64(v);
        if (x < INT32_MIN || x > static_cast<int64_t>(UINT32_MAX))
            return false;
        word = static_cast<uint32_t>(x);
        return true;
    }
    case Json::uintValue: {
        const uint64_t x = Utils::jsonToUInt64(v);
        if (x > UINT32_MAX)
            return false;
        word = static_cast<uint32_t>(x);
        return true;
    }
    default:
        return false;
    }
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
    uint32_t word = 0;
    if (!toWord(v, word))
        return false;
    out = static_cast<int>(word);
    return true;
}

bool convertParam(const Json::Value& v, unsigned int& out)
{
    uint32_t word = 0;
    if (!toWord(v, word))
        return false;
    out = word;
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

float narrowToFloat(double value)
{
    const double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::max();
    if (value < -largest)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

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
    uint32_t word = 1;
    return toWord(Utils::jsonMember(request, "object"), word) && word == 0;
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
    if (v == nullptr || !Utils::jsonIsSignedInt32(*v))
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
    // The unsigned words beyond the signed range.
    const Json::Value* v = obj.find(name, name + std::strlen(name));
    uint32_t word = 0;
    if (v == nullptr || v->type() == Json::booleanValue || !toWord(*v, word) || word <= INT32_MAX)
        return false;
    out = static_cast<int>(word);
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
