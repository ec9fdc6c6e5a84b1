// Small JSON tests shared by the session's files. They follow the value
// rules peers of this protocol expect: a null value counts as an object,
// and integers, unsigned integers and booleans count as integral.
#pragma once

#include <cstring>
#include <string>

#include <json/value.h>

namespace Zolva {
namespace RPCFramework {

inline bool isObjectLike(const Json::Value& v)
{
    return v.isObject() || v.isNull();
}

inline bool isIntegral(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue || v.type() == Json::booleanValue;
}

inline bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace RPCFramework
} // namespace Zolva
