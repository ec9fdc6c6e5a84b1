#include "infra/utils/JsonRead.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

namespace Zolva {
namespace Utils {

namespace {

void outOfRange(const char* what, double value)
{
    std::fprintf(stderr, "json: value %.17g out of range for %s, clamped\n", value, what);
}

template <typename T>
T clampNumber(const Json::Value& v, const char* what)
{
    using L = std::numeric_limits<T>;
    if (v.isBool()) {
        return v.asBool() ? T(1) : T(0);
    }
    if (v.isInt64()) {
        int64_t x = v.asInt64();
        if constexpr (L::is_signed) {
            if (x < int64_t(L::min())) { outOfRange(what, double(x)); return L::min(); }
            if (x > int64_t(L::max())) { outOfRange(what, double(x)); return L::max(); }
            return T(x);
        } else {
            if (x < 0) { outOfRange(what, double(x)); return 0; }
            if (uint64_t(x) > uint64_t(L::max())) { outOfRange(what, double(x)); return L::max(); }
            return T(x);
        }
    }
    if (v.isUInt64()) {
        uint64_t x = v.asUInt64();
        if (x > uint64_t(L::max())) { outOfRange(what, double(x)); return L::max(); }
        return T(x);
    }
    if (v.isDouble()) {
        double d = v.asDouble();
        if (std::isnan(d)) { outOfRange(what, d); return 0; }
        if (d < double(L::min())) { outOfRange(what, d); return L::min(); }
        // max() of 64-bit types is not exactly representable: compare with >=.
        if (d >= double(L::max())) {
            if (d > double(L::max())) { outOfRange(what, d); }
            return L::max();
        }
        return T(d);
    }
    return T(0);
}

bool isNumberLike(const Json::Value& v)
{
    return v.isNumeric() || v.isBool();
}

// Splits one step of a dotted path. Returns false on a malformed step.
bool nextStep(std::string_view& path, std::string_view& key, int64_t& index, bool& isIndex)
{
    while (!path.empty() && path.front() == '.') {
        path.remove_prefix(1);
    }
    if (path.empty()) {
        return false;
    }
    if (path.front() == '[') {
        size_t close = path.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        int64_t n = 0;
        for (size_t i = 1; i < close; ++i) {
            char c = path[i];
            if (c < '0' || c > '9' || n > (int64_t(1) << 40)) {
                return false;
            }
            n = n * 10 + (c - '0');
        }
        index = n;
        isIndex = true;
        path.remove_prefix(close + 1);
        return true;
    }
    size_t end = path.find_first_of(".[");
    key = path.substr(0, end);
    isIndex = false;
    path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    return true;
}

// Follows a dotted path from `cur`, one step at a time through `step`
// (value, is-index, key, index) -> next value or null. Null when a step
// fails or the path is malformed.
template <class Value, class Step>
Value* walkPath(Value* cur, std::string_view path, Step step)
{
    std::string_view key;
    int64_t index = 0;
    bool isIndex = false;
    while (true) {
        while (!path.empty() && path.front() == '.') {
            path.remove_prefix(1);
        }
        if (path.empty()) {
            return cur;
        }
        if (!nextStep(path, key, index, isIndex)) {
            return nullptr;
        }
        cur = step(*cur, isIndex, key, index);
        if (cur == nullptr) {
            return nullptr;
        }
    }
}

} // namespace

const Json::Value& jsonNull()
{
    static const Json::Value null;
    return null;
}

const Json::Value& jsonMember(const Json::Value& v, std::string_view key)
{
    if (!v.isObject()) {
        return jsonNull();
    }
    const Json::Value* found = v.find(key.data(), key.data() + key.size());
    return found ? *found : jsonNull();
}

const Json::Value& jsonIndex(const Json::Value& v, int64_t index)
{
    if (!v.isArray() || index < 0 || uint64_t(index) >= v.size()) {
        return jsonNull();
    }
    return v[Json::ArrayIndex(index)];
}

const Json::Value& jsonPath(const Json::Value& root, std::string_view path)
{
    const Json::Value* found =
        walkPath(&root, path, [](const Json::Value& v, bool isIndex, std::string_view key, int64_t index) {
            const Json::Value& next = isIndex ? jsonIndex(v, index) : jsonMember(v, key);
            return next.isNull() ? nullptr : &next;
        });
    return found ? *found : jsonNull();
}

bool jsonIsArrayOrNull(const Json::Value& v)
{
    return v.type() == Json::arrayValue || v.type() == Json::nullValue;
}

bool jsonIsObjectOrNull(const Json::Value& v)
{
    return v.type() == Json::objectValue || v.type() == Json::nullValue;
}

bool jsonIsSignedInt32(const Json::Value& v)
{
    if (v.type() != Json::intValue) {
        return false;
    }
    Json::Int64 x = v.asInt64();
    return x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max();
}

bool jsonHasMember(const Json::Value& v, std::string_view key)
{
    return v.isObject() && v.find(key.data(), key.data() + key.size()) != nullptr;
}

int32_t jsonToInt(const Json::Value& v) { return clampNumber<int32_t>(v, "int"); }
uint32_t jsonToUInt(const Json::Value& v) { return clampNumber<uint32_t>(v, "unsigned int"); }
int64_t jsonToInt64(const Json::Value& v) { return clampNumber<int64_t>(v, "int64"); }
uint64_t jsonToUInt64(const Json::Value& v) { return clampNumber<uint64_t>(v, "uint64"); }

double jsonToDouble(const Json::Value& v)
{
    if (v.isNumeric()) {
        return v.asDouble();
    }
    if (v.isBool()) {
        return v.asBool() ? 1.0 : 0.0;
    }
    return 0.0;
}

bool jsonToBool(const Json::Value& v)
{
    if (v.isBool()) {
        return v.asBool();
    }
    if (v.isNumeric()) {
        return v.asDouble() != 0.0;
    }
    return false;
}

std::string jsonToString(const Json::Value& v)
{
    if (v.isString()) {
        return v.asString();
    }
    if (v.isNumeric() || v.isBool()) {
        return v.asString();
    }
    return std::string();
}

uint64_t jsonToWidth(const Json::Value& v, unsigned bits)
{
    uint64_t raw = 0;
    if (v.isBool()) {
        raw = v.asBool() ? 1 : 0;
    } else if (v.type() == Json::intValue) {
        raw = static_cast<uint64_t>(v.asInt64());
    } else if (v.type() == Json::uintValue) {
        raw = v.asUInt64();
    } else if (v.type() == Json::realValue) {
        double d = v.asDouble();
        if (std::isnan(d)) {
            raw = 0;
        } else if (d >= 18446744073709551616.0) {
            raw = std::numeric_limits<uint64_t>::max();
        } else if (d >= 9223372036854775808.0) {
            raw = static_cast<uint64_t>(d);
        } else if (d <= -9223372036854775808.0) {
            raw = static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
        } else {
            raw = static_cast<uint64_t>(static_cast<int64_t>(d));
        }
    }
    if (bits == 0 || bits >= 64) {
        return raw;
    }
    return raw & ((uint64_t(1) << bits) - 1);
}

bool jsonToTruth(const Json::Value& v)
{
    if (v.isString()) {
        return !v.asString().empty();
    }
    return jsonToBool(v);
}

std::string jsonToText(const Json::Value& v)
{
    if (v.isString()) {
        return v.asString();
    }
    if (v.isBool()) {
        return v.asBool() ? "true" : "false";
    }
    return std::string();
}

bool jsonIsIntegral(const Json::Value& v)
{
    Json::ValueType t = v.type();
    return t == Json::intValue || t == Json::uintValue || t == Json::booleanValue;
}

Json::Value* jsonMemberToWrite(Json::Value& v, std::string_view key)
{
    if (v.isNull()) {
        v = Json::Value(Json::objectValue);
    }
    if (!v.isObject()) {
        return nullptr;
    }
    return &v[std::string(key)];
}

Json::Value* jsonIndexToWrite(Json::Value& v, int64_t index)
{
    if (index < 0 || index > jsonMaxWriteIndex) {
        return nullptr;
    }
    if (v.isNull()) {
        v = Json::Value(Json::arrayValue);
    }
    if (!v.isArray()) {
        return nullptr;
    }
    return &v[Json::ArrayIndex(index)];
}

Json::Value* jsonPathToWrite(Json::Value& root, std::string_view path)
{
    return walkPath(&root, path, [](Json::Value& v, bool isIndex, std::string_view key, int64_t index) {
        return isIndex ? jsonIndexToWrite(v, index) : jsonMemberToWrite(v, key);
    });
}

int32_t jsonGetInt(const Json::Value& obj, std::string_view key, int32_t def)
{
    const Json::Value& m = jsonMember(obj, key);
    return isNumberLike(m) ? jsonToInt(m) : def;
}

uint32_t jsonGetUInt(const Json::Value& obj, std::string_view key, uint32_t def)
{
    const Json::Value& m = jsonMember(obj, key);
    return isNumberLike(m) ? jsonToUInt(m) : def;
}

int64_t jsonGetInt64(const Json::Value& obj, std::string_view key, int64_t def)
{
    const Json::Value& m = jsonMember(obj, key);
    return isNumberLike(m) ? jsonToInt64(m) : def;
}

uint64_t jsonGetUInt64(const Json::Value& obj, std::string_view key, uint64_t def)
{
    const Json::Value& m = jsonMember(obj, key);
    return isNumberLike(m) ? jsonToUInt64(m) : def;
}

double jsonGetDouble(const Json::Value& obj, std::string_view key, double def)
{
    const Json::Value& m = jsonMember(obj, key);
    return isNumberLike(m) ? jsonToDouble(m) : def;
}

bool jsonGetBool(const Json::Value& obj, std::string_view key, bool def)
{
    const Json::Value& m = jsonMember(obj, key);
    return isNumberLike(m) ? jsonToBool(m) : def;
}

std::string jsonGetString(const Json::Value& obj, std::string_view key, const std::string& def)
{
    const Json::Value& m = jsonMember(obj, key);
    return m.isString() ? m.asString() : def;
}

int32_t jsonPathInt(const Json::Value& root, std::string_view path, int32_t def)
{
    const Json::Value& m = jsonPath(root, path);
    return isNumberLike(m) ? jsonToInt(m) : def;
}

uint32_t jsonPathUInt(const Json::Value& root, std::string_view path, uint32_t def)
{
    const Json::Value& m = jsonPath(root, path);
    return isNumberLike(m) ? jsonToUInt(m) : def;
}

bool jsonPathBool(const Json::Value& root, std::string_view path, bool def)
{
    const Json::Value& m = jsonPath(root, path);
    return isNumberLike(m) ? jsonToBool(m) : def;
}

std::string jsonPathString(const Json::Value& root, std::string_view path, const std::string& def)
{
    const Json::Value& m = jsonPath(root, path);
    return m.isString() ? m.asString() : def;
}

bool jsonParse(const char* begin, const char* end, Json::Value& out, std::string* error)
{
    out = Json::Value();
    if (begin == nullptr || end < begin) {
        if (error) {
            *error = "no input";
        }
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 256;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string err;
    bool ok = false;
    try {
        ok = reader->parse(begin, end, &out, &err);
    } catch (const std::exception& e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        out = Json::Value();
        if (error) {
            *error = err;
        }
    }
    return ok;
}

bool jsonParse(std::string_view text, Json::Value& out, std::string* error)
{
    return jsonParse(text.data(), text.data() + text.size(), out, error);
}

std::string jsonWriteCompact(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v) + "\n";
}

std::string jsonWriteStyled(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v) + "\n";
}

} // namespace Utils
} // namespace Zolva
