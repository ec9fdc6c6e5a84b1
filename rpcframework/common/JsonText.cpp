#include "rpcframework/common/JsonText.h"

#include <cctype>

#include <json/value.h>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace RPCFramework {

namespace {

bool isSecretName(const std::string& name)
{
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos ||
           lower.find("pwd") != std::string::npos;
}

void maskSecrets(Json::Value& v, int depth)
{
    if (depth > 64)
        return;
    if (v.isObject()) {
        for (const std::string& name : v.getMemberNames()) {
            Json::Value& member = v[name];
            if (isSecretName(name) && !member.isObject() && !member.isArray())
                member = "******";
            else
                maskSecrets(member, depth + 1);
        }
    } else if (v.isArray()) {
        for (Json::Value& element : v)
            maskSecrets(element, depth + 1);
    }
}

} // namespace

JsonFastText::JsonFastText(const Json::Value& value, size_t reserve)
{
    m_text.reserve(reserve);
    m_text = Utils::jsonWriteCompact(value);
}

JsonStyledText::JsonStyledText(const Json::Value& value, size_t reserve)
{
    m_text.reserve(reserve);
    m_text = Utils::jsonWriteStyled(value);
}

bool JsonTextReader::parse(const char* begin, const char* end, Json::Value& root)
{
    m_parsed = Utils::jsonParse(begin, end, root);
    return m_parsed;
}

std::string jsonLogText(const Json::Value& value)
{
    Json::Value copy(value);
    maskSecrets(copy, 0);
    return Utils::jsonWriteStyled(copy);
}

} // namespace RPCFramework
} // namespace Zolva
