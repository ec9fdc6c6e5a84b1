// Lenient access to JSON that comes from outside (sockets, files).
//
// jsoncpp throws on a wrong-typed conversion or index. The device's rule is
// softer: a string, array or object read as a number gives 0, a missing or
// wrong-typed member reads as the caller's default, and nothing throws.
// Every module reads outside JSON through these functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <json/value.h>

namespace Zolva {
namespace Utils {

// Shared null value returned by the lookups when nothing is there.
const Json::Value& jsonNull();

// Member `key` of an object; null when `v` is not an object or lacks it.
const Json::Value& jsonMember(const Json::Value& v, std::string_view key);
// Element `index` of an array; null when `v` is not an array or too short.
const Json::Value& jsonIndex(const Json::Value& v, int64_t index);
// Dotted path such as ".params.channel" or "a.b[2].c"; a leading '.' is
// optional. Null when any step is missing or of the wrong type.
const Json::Value& jsonPath(const Json::Value& root, std::string_view path);

// Type tests in the sense of the JSON library the device's tables were
// written for (jsoncpp's own tests differ: its null is neither an array
// nor an object, and isInt() accepts a real such as 1.0).
// An array, or null (which counts as an empty array).
bool jsonIsArrayOrNull(const Json::Value& v);
// An object, or null (which counts as an empty object).
bool jsonIsObjectOrNull(const Json::Value& v);
// A JSON signed integer that fits 32 bits: never a real, an unsigned value
// or a boolean (the reader makes every integer it reads signed, up to 2^63).
bool jsonIsSignedInt32(const Json::Value& v);
// Whether `v` is an object that holds `key`, whatever the member's value
// (a member holding null is present).
bool jsonHasMember(const Json::Value& v, std::string_view key);

// Lenient conversions of one value. Numbers convert (out-of-range values are
// clamped and print one diagnostic line), booleans give 0/1, null, strings,
// arrays and objects give 0.
int32_t jsonToInt(const Json::Value& v);
uint32_t jsonToUInt(const Json::Value& v);
int64_t jsonToInt64(const Json::Value& v);
uint64_t jsonToUInt64(const Json::Value& v);
double jsonToDouble(const Json::Value& v);
// Booleans as they are, numbers != 0 are true, anything else false.
bool jsonToBool(const Json::Value& v);
// Strings as they are, numbers and booleans as text, anything else "".
std::string jsonToString(const Json::Value& v);

// Conversions of the binary records, which follow the JSON library's own
// rules rather than the clamping ones above.
// The integer part of a number (booleans 0/1, anything else 0) cut to a
// field of `bits` bits (1..64): the value taken modulo 2^bits, so 70000 in
// a 16-bit field is 4464 and -1 in an 8-bit field 255. Reals outside the
// 64-bit range are first clamped to it.
uint64_t jsonToWidth(const Json::Value& v, unsigned bits);
// The library's truth: true, a non-zero number or a non-empty string.
bool jsonToTruth(const Json::Value& v);
// Strings as they are, booleans "true"/"false", anything else "".
std::string jsonToText(const Json::Value& v);
// An int, unsigned int or boolean value; never a real, even an integral one.
bool jsonIsIntegral(const Json::Value& v);

// Writable access that never replaces a value of another kind: the member
// `key` of an object (a null value becomes an empty object first), element
// `index` of an array (a null value becomes an array, which grows to hold
// the index; at most jsonMaxWriteIndex). Null when `v` holds another kind,
// so the caller can refuse the change instead of losing the value.
constexpr int64_t jsonMaxWriteIndex = 65535;
Json::Value* jsonMemberToWrite(Json::Value& v, std::string_view key);
Json::Value* jsonIndexToWrite(Json::Value& v, int64_t index);
// The same along a dotted path (jsonPath syntax): missing steps are made;
// null when a step meets a value of the wrong kind or the path is malformed.
Json::Value* jsonPathToWrite(Json::Value& root, std::string_view path);

// Typed members: `def` when the member is missing or of the wrong type
// (a string where a number is wanted, an object where a string is wanted).
int32_t jsonGetInt(const Json::Value& obj, std::string_view key, int32_t def = 0);
uint32_t jsonGetUInt(const Json::Value& obj, std::string_view key, uint32_t def = 0);
int64_t jsonGetInt64(const Json::Value& obj, std::string_view key, int64_t def = 0);
uint64_t jsonGetUInt64(const Json::Value& obj, std::string_view key, uint64_t def = 0);
double jsonGetDouble(const Json::Value& obj, std::string_view key, double def = 0.0);
bool jsonGetBool(const Json::Value& obj, std::string_view key, bool def = false);
std::string jsonGetString(const Json::Value& obj, std::string_view key, const std::string& def = std::string());

// Same, addressed by a dotted path from `root`.
int32_t jsonPathInt(const Json::Value& root, std::string_view path, int32_t def = 0);
uint32_t jsonPathUInt(const Json::Value& root, std::string_view path, uint32_t def = 0);
bool jsonPathBool(const Json::Value& root, std::string_view path, bool def = false);
std::string jsonPathString(const Json::Value& root, std::string_view path, const std::string& def = std::string());

// Parses text into `out` without throwing. False (and `out` null) on a
// syntax error; `error` receives the reader's message when given.
bool jsonParse(const char* begin, const char* end, Json::Value& out, std::string* error = nullptr);
bool jsonParse(std::string_view text, Json::Value& out, std::string* error = nullptr);

// jsoncpp's compact form followed by "\n" (UTF-8 left as is).
std::string jsonWriteCompact(const Json::Value& v);
// Indented form, for files people read.
std::string jsonWriteStyled(const Json::Value& v);

} // namespace Utils
} // namespace Zolva
