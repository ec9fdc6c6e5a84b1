// JSON access shared by the 0xF5 processors. Type tests follow the JSON
// library the F5 tables were written for (see infra/utils/JsonRead.h).
// Writes go through places that never replace a value of another kind: a
// stored table or a request's table of an unexpected shape is left as it
// was instead of being overwritten (or making jsoncpp throw).
#pragma once

#include <cstdint>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

struct NameValue;

namespace F5Json {

typedef bool (*Test)(const Json::Value&);

bool isBool(const Json::Value& v);
bool isString(const Json::Value& v);
// A JSON signed integer of 32 bits (never a real, unsigned or boolean).
bool isInt(const Json::Value& v);
// A signed or unsigned integer that fits 32 bits signed: what a component
// reports (its values are not read back from text).
bool isAnyInt(const Json::Value& v);

// Writable member or element of *v (null becomes an object or array);
// null when v is null or holds another kind.
Json::Value* member(Json::Value* v, const char* key);
Json::Value* element(Json::Value* v, int64_t index);

// Whether from holds fromKey and its value passes the test (any value
// without one).
bool passes(const Json::Value& from, const char* fromKey, Test test);
// Copies from[fromKey] into (*to)[toKey] when from holds the member and it
// passes the test (any value without one). False when nothing was copied.
bool copyMember(const Json::Value& from, const char* fromKey, Json::Value* to, const char* toKey, Test test);

// The value of the first row of the table named by the string v; -1 when
// v is not a string or no row has its name (the tables hold no negative
// values).
int lookupName(const NameValue* table, const Json::Value& v);

}  // namespace F5Json
}  // namespace DVRIP
}  // namespace Zolva
