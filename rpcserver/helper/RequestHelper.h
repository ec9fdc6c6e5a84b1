// The request helpers every JSON-RPC service handler uses: typed parameters
// read by dotted path with a default, and the checks of a request's
// "object" member. Nothing here keeps state or changes the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <json/value.h>

namespace Zolva {
namespace RPCServer {

// The value at `path` (".params.channel", "a[2].b"), or null when any step
// does not resolve: a name step on a value that is neither an object nor
// null or whose member is absent, an index step on a non-array or beyond
// its end, or a path that does not parse.
const Json::Value* resolveParamPath(const Json::Value& request, const char* path);

namespace Detail {
// Each gives false (and leaves `out`) when the value has a type the target
// does not accept: int/unsigned take integers of -2^31..2^32-1 and
// booleans, as 32-bit words (so -1 read unsigned is 4294967295); an integer
// beyond that range counts as a real; double takes integers, booleans and
// reals; bool only bool; string only string.
bool convertParam(const Json::Value& v, int& out);
bool convertParam(const Json::Value& v, unsigned int& out);
bool convertParam(const Json::Value& v, double& out);
bool convertParam(const Json::Value& v, bool& out);
bool convertParam(const Json::Value& v, std::string& out);
bool convertParam(const Json::Value& v, Json::Value& out);
} // namespace Detail

// The parameter at `path` converted to T, or `def` when the path does not
// resolve or the value found is of a type T does not accept. A present null
// gives `def` for every T but Json::Value, which gives null.
template <class T>
T getParam(const Json::Value& request, const char* path, const T& def)
{
    const Json::Value* v = resolveParamPath(request, path);
    if (v == nullptr)
        return def;
    T out = def;
    if (!Detail::convertParam(*v, out))
        return def;
    return out;
}

// A string literal default reads as std::string.
inline std::string getParam(const Json::Value& request, const char* path, const char* def)
{
    return getParam<std::string>(request, path, std::string(def != nullptr ? def : ""));
}

// A peer's number as the 32-bit float an interface takes: beyond the
// float range it is the largest float of its sign (NaN stays NaN).
float narrowToFloat(double value);

// The request may address the object `id`: it names it, names 0, or names
// none.
bool checkRequestObject(const Json::Value& request, uint32_t id);
bool matchesRequestObject(const Json::Value& request, uint32_t id);
// "object" is present and an int, unsigned or bool of value 0.
bool hasZeroObjectMember(const Json::Value& request);
// The request is an object (or null) without "object".
bool hasNoObjectMember(const Json::Value& request);
// ".object" reads as a non-zero unsigned number.
bool hasRequestObject(const Json::Value& request);

// True with the value when the member is an integer of the signed 32-bit
// range (beyond it a peer's number is unsigned or real: refused).
bool getIntMember(const Json::Value& obj, const char* name, int& out);
// An integer member of 0..2^31-1, or one of 2^31..2^32-1 (taken as its
// 32-bit word).
bool getIntOrUIntMember(const Json::Value& obj, const char* name, int& out);

struct NameValue {
    const char* name;
    int value;
};

// Index of the first of the four entries named exactly `name`, else -1.
int findNameIndex(const NameValue (&table)[4], const char* name);
// The value for `name`, or `def` when the table lacks it.
int findNameValue(const NameValue (&table)[4], const char* name, int def);

// A fixed-width text field a component filled: up to its first zero,
// never beyond its width.
template <size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, ::strnlen(field, N));
}

} // namespace RPCServer
} // namespace Zolva
