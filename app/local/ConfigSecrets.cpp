#include "app/local/ConfigSecrets.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

namespace Zolva {
namespace Manager {
namespace {

bool endsWithNoCase(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[s.size() - n + i]);
        if (std::tolower(c) != tail[i])
            return false;
    }
    return true;
}

bool isSecret(const std::string& name)
{
    return endsWithNoCase(name, "password");
}

// The last member name of a table name: "Service.Password" and
// "Remote[2].Password" give "Password".
std::string lastPart(const char* name)
{
    std::string s = name != nullptr ? name : "";
    while (!s.empty() && s.back() == ']') {
        const size_t open = s.rfind('[');
        if (open == std::string::npos)
            break;
        s.erase(open);
    }
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

bool isMasked(const Json::Value& v)
{
    return v.isString() && Utils::isSecretMask(v.asString());
}

void maskValue(Json::Value& v)
{
    if (v.isString())
        v = Utils::shownSecret(v.asString());
}

void maskTree(Json::Value& v)
{
    if (v.isObject()) {
        for (const std::string& key : v.getMemberNames()) {
            Json::Value& m = v[key];
            if (isSecret(key) && m.isString())
                maskValue(m);
            else
                maskTree(m);
        }
    } else if (v.isArray()) {
        for (Json::Value& e : v)
            maskTree(e);
    }
}

const Json::Value& nullValue()
{
    static const Json::Value value;
    return value;
}

const Json::Value& storedMember(const Json::Value& stored, const std::string& key)
{
    if (!stored.isObject())
        return nullValue();
    const Json::Value* m = stored.find(key.data(), key.data() + key.size());
    return m != nullptr ? *m : nullValue();
}

bool hasMaskTree(const Json::Value& v)
{
    if (v.isObject()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (isSecret(it.name()) ? isMasked(*it) : hasMaskTree(*it))
                return true;
        }
    } else if (v.isArray()) {
        for (const Json::Value& e : v)
            if (hasMaskTree(e))
                return true;
    }
    return false;
}

void restoreTree(Json::Value& v, const Json::Value& stored)
{
    if (v.isObject()) {
        for (const std::string& key : v.getMemberNames()) {
            Json::Value& m = v[key];
            const Json::Value& old = storedMember(stored, key);
            if (isSecret(key) && isMasked(m)) {
                if (old.isString())
                    m = old;
                else
                    v.removeMember(key);
            } else {
                restoreTree(m, old);
            }
        }
    } else if (v.isArray()) {
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            const bool inStored = stored.isArray() && i < stored.size();
            restoreTree(v[i], inStored ? stored[i] : nullValue());
        }
    }
}

} // namespace

bool isSecretMemberName(const char* name)
{
    return name != nullptr && isSecret(name);
}

void maskConfigSecrets(const char* name, Json::Value& table)
{
    if (isSecret(lastPart(name)) && table.isString()) {
        maskValue(table);
        return;
    }
    maskTree(table);
}

bool hasMaskedSecrets(const char* name, const Json::Value& table)
{
    if (isSecret(lastPart(name)) && isMasked(table))
        return true;
    return hasMaskTree(table);
}

void restoreConfigSecrets(const char* name, Json::Value& table, const Json::Value& stored)
{
    if (isSecret(lastPart(name)) && isMasked(table)) {
        table = stored.isString() ? stored : Json::Value();
        return;
    }
    restoreTree(table, stored);
}

} // namespace Manager
} // namespace Zolva
