#include "rpcserver/helper/Algorithm.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <json/value.h>

#include "infra/infra3/Assert.h"

namespace Zolva {
namespace RPCServer {

namespace {

enum class SetKind { none, names, strings, integers };

// Wide enough for every signed and unsigned 64-bit JSON integer.
typedef __int128 Integer;

struct SetView {
    SetKind kind = SetKind::none;
    std::vector<std::string> texts;  // names and strings
    std::vector<Integer> integers;
};

bool isInteger(const Json::Value& v)
{
    const Json::ValueType t = v.type();
    return t == Json::intValue || t == Json::uintValue || t == Json::booleanValue;
}

Integer toInteger(const Json::Value& v)
{
    switch (v.type()) {
    case Json::intValue:
        return v.asLargestInt();
    case Json::uintValue:
        return v.asLargestUInt();
    case Json::booleanValue:
        return v.asBool() ? 1 : 0;
    default:
        return 0;
    }
}

Json::Value fromInteger(Integer i)
{
    if (i < 0)
        return Json::Value(static_cast<Json::LargestInt>(i));
    if (i <= static_cast<Integer>(Json::Value::maxLargestInt))
        return Json::Value(static_cast<Json::LargestInt>(i));
    return Json::Value(static_cast<Json::LargestUInt>(i));
}

// Sorted, so the standard set operations apply.
SetView readSet(const Json::Value& v)
{
    SetView s;
    if (v.isObject() && !v.empty()) {
        s.kind = SetKind::names;
        s.texts = v.getMemberNames();
    } else if (v.isArray() && !v.empty()) {
        if (v[0u].isString()) {
            s.kind = SetKind::strings;
            for (const Json::Value& e : v) {
                if (!e.isString())
                    break;
                s.texts.push_back(e.asString());
            }
        } else if (isInteger(v[0u])) {
            s.kind = SetKind::integers;
            for (const Json::Value& e : v) {
                if (!isInteger(e))
                    break;
                s.integers.push_back(toInteger(e));
            }
        }
    }
    std::sort(s.texts.begin(), s.texts.end());
    std::sort(s.integers.begin(), s.integers.end());
    return s;
}

// Names and strings of an array compare alike: both are texts.
bool sameKind(const SetView& a, const SetView& b)
{
    return a.kind != SetKind::none && a.kind == b.kind;
}

template <class Op>
bool combine(const Json::Value& a, const Json::Value& b, Json::Value* out, Op op)
{
    const SetView sa = readSet(a);
    const SetView sb = readSet(b);
    if (!sameKind(sa, sb))
        return false;
    Json::Value result(Json::arrayValue);
    if (sa.kind == SetKind::integers) {
        std::vector<Integer> r;
        op(sa.integers, sb.integers, r);
        if (r.empty())
            return false;
        for (Integer i : r)
            result.append(fromInteger(i));
    } else {
        std::vector<std::string> r;
        op(sa.texts, sb.texts, r);
        if (r.empty())
            return false;
        for (const std::string& t : r)
            result.append(t);
    }
    if (out)
        *out = result;
    return true;
}

struct Intersect {
    template <class V>
    void operator()(const V& a, const V& b, V& out) const
    {
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    }
};

struct Subtract {
    template <class V>
    void operator()(const V& a, const V& b, V& out) const
    {
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    }
};

} // namespace

CAlgorithm* CAlgorithm::instance()
{
    static CAlgorithm* const instance_ = new CAlgorithm;
    ZOLVA_ASSERT(instance_ != NULL);
    return instance_;
}

bool CAlgorithm::hasIntersection(const Json::Value& a, const Json::Value& b)
{
    return combine(a, b, nullptr, Intersect());
}

bool CAlgorithm::contains(const Json::Value& set, const char* name)
{
    if (name == nullptr)
        return false;
    if (set.isObject())
        return set.isMember(name);
    if (!set.isArray())
        return false;
    for (const Json::Value& e : set) {
        if (!e.isString())
            break;
        if (e.asString() == name)
            return true;
    }
    return false;
}

bool CAlgorithm::intersection(const Json::Value& a, const Json::Value& b, Json::Value& out)
{
    return combine(a, b, &out, Intersect());
}

bool CAlgorithm::difference(const Json::Value& a, const Json::Value& b, Json::Value& out)
{
    return combine(a, b, &out, Subtract());
}

bool CAlgorithm::containsInt(const Json::Value& set, int value)
{
    if (!set.isArray())
        return false;
    for (const Json::Value& e : set) {
        if (!isInteger(e))
            break;
        if (toInteger(e) == value)
            return true;
    }
    return false;
}

} // namespace RPCServer
} // namespace Zolva
