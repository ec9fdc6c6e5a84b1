#include "dvrip/src/auth/AuthorityChecker.h"

#include <cstdio>

#include <json/value.h>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/UserHelper.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

uint8_t commandOf(uint32_t code)
{
    return static_cast<uint8_t>(code >> 24);
}

// A code whose command carries its operation in the extension: a request
// whose operation cannot be read from it is refused rather than let through
// without rights.
bool isExtensionCommand(uint8_t command)
{
    return command == 0xF4 || command == 0xF5;
}

const CUserHelper* sessionUser(const conn* c)
{
    if (c == nullptr || c->context == nullptr)
        return nullptr;
    return static_cast<const SesionInfo_t*>(c->context)->user;
}

bool holdsReplayOfAnyChannel(const CUserHelper* user)
{
    Json::Value record;
    if (!user->getUserInfo(record))
        return false;
    const Json::Value& list = Utils::jsonMember(record, "AuthorityList");
    if (!list.isArray())
        return false;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (Utils::jsonToString(list[i]).find("Replay_") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

CAuthorityChecker* CAuthorityChecker::instance()
{
    static CAuthorityChecker checker;
    return &checker;
}

std::vector<std::string> CAuthorityChecker::collectRights(uint32_t code) const
{
    std::vector<std::string> rights;
    if (code == kNoOperation)
        return rights;
    auto append = [&](uint32_t c) {
        const std::vector<std::string>* found = m_map.find(c);
        if (found)
            rights.insert(rights.end(), found->begin(), found->end());
        return found != nullptr;
    };
    if (append(code))
        return rights;
    uint8_t command = commandOf(code);
    if (isExtensionCommand(command)) {
        append(code | 0x0000FF00u);
        return rights;
    }
    uint32_t format = 0;
    if (!m_parser.getFormat(command, format))
        return rights;
    bool hasFirst = static_cast<uint8_t>(format >> 24) != 0xFF;
    bool hasSecond = static_cast<uint8_t>(format >> 16) != 0xFF;
    if (hasSecond) {
        if (!append(code | 0x0000FF00u) && hasFirst)
            append(code | 0x00FFFF00u);
    } else if (hasFirst) {
        append(code | 0x00FF0000u);
    }
    return rights;
}

void CAuthorityChecker::expandChannel(std::vector<std::string>& rights, int channel)
{
    for (std::string& right : rights) {
        if (right != "Monitor" && right != "Replay")
            continue;
        // A request that names no channel is checked for all of them.
        if (channel <= 0) {
            right += "_*";
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%02d", channel);
            right += "_";
            right += text;
        }
    }
}

bool CAuthorityChecker::checkUser(const CUserHelper* user, uint32_t code, int channel) const
{
    if (code == kNoOperation)
        return true;
    std::vector<std::string> rights = collectRights(code);
    if (rights.empty())
        return true;
    if (user == nullptr || !user->hasUser())
        return false;
    expandChannel(rights, channel);
    for (const std::string& right : rights) {
        bool held = right == "Replay_*" ? holdsReplayOfAnyChannel(user) : user->checkAuthority(right.c_str());
        if (held)
            return true;
    }
    return false;
}

bool CAuthorityChecker::checkOperation(conn* c, uint32_t code, int channel) const
{
    return checkUser(sessionUser(c), code, channel);
}

bool CAuthorityChecker::check(conn* c, const uint8_t* message, size_t length, int channel) const
{
    if (message == nullptr || length < kDvripHeaderSize)
        return false;
    uint32_t code = m_parser.getOperationCode(message, length);
    if (code == kNoOperation && isExtensionCommand(message[kHdrCmd]))
        return false;
    return checkUser(sessionUser(c), code, channel);
}

bool CAuthorityChecker::check(conn* c, const uint8_t* message, int channel) const
{
    if (message == nullptr)
        return false;
    return check(c, message, kDvripHeaderSize + static_cast<size_t>(hdrExtLen(message)), channel);
}

bool CAuthorityChecker::checkF4Parameter(conn* c, const std::string& method, const std::string& parameterName,
                                         int channel) const
{
    // The handler names the item exactly, so nothing can hide here: a
    // parameter outside the table needs no right, and a method outside the
    // six is checked as "any method".
    int parameter = NameValueIndexByName(F4ParameterTable, parameterName.c_str());
    if (parameter < 0)
        return true;
    int methodNumber = f4MethodNumber(method);
    uint32_t code = 0xF40000FFu | (static_cast<uint32_t>(parameter) << 16) |
                    (static_cast<uint32_t>(methodNumber < 0 ? 0xFF : methodNumber) << 8);
    return checkUser(sessionUser(c), code, channel);
}

}  // namespace DVRIP
}  // namespace Zolva
