#include "rpcframework/client/ServerInfoCopy.h"

#include <algorithm>
#include <cstring>

namespace Zolva {
namespace RPCFramework {

namespace {

using Component::ServerInfo;

// The text fields of the record, each with its own storage slot.
const char* ServerInfo::* const kTextFields[] = {
    &ServerInfo::address,      &ServerInfo::userName,   &ServerInfo::password,
    &ServerInfo::random,       &ServerInfo::clientType, &ServerInfo::ipAddr,
    &ServerInfo::authorityType, &ServerInfo::authorityInfo, &ServerInfo::passwordType,
    &ServerInfo::deviceId,     &ServerInfo::proxyToken, &ServerInfo::stochasticId,
};
constexpr int kTextFieldCount = sizeof(kTextFields) / sizeof(kTextFields[0]);

} // namespace

CServerInfoCopy::CServerInfoCopy()
{
    static_assert(kTextFieldCount <= textCount);
    std::memset(&m_info, 0, sizeof(m_info));
}

void CServerInfoCopy::clear()
{
    for (std::string& text : m_texts) {
        // Passwords should not linger in freed memory.
        std::fill(text.begin(), text.end(), '\0');
        text.clear();
    }
    std::memset(&m_info, 0, sizeof(m_info));
}

void CServerInfoCopy::setText(const char* ServerInfo::*field, const char* text)
{
    for (int i = 0; i < kTextFieldCount; ++i) {
        if (kTextFields[i] != field)
            continue;
        if (text == nullptr) {
            m_texts[i].clear();
            m_info.*field = nullptr;
        } else {
            m_texts[i] = text;
            m_info.*field = m_texts[i].c_str();
        }
        return;
    }
}

bool CServerInfoCopy::assign(const ServerInfo& info)
{
    clear();
    if (info.address == nullptr)
        return false;
    m_info.port = info.port;
    m_info.loginType = info.loginType;
    m_info.loginFlag = info.loginFlag;
    m_info.rpcPort = info.rpcPort;
    m_info.option1 = info.option1;
    m_info.option2 = info.option2;
    m_info.option3 = 0;
    m_info.option4 = info.option4;
    std::memcpy(m_info.reserved, info.reserved, sizeof(m_info.reserved));
    for (int i = 0; i < kTextFieldCount; ++i)
        setText(kTextFields[i], info.*kTextFields[i]);
    return true;
}

} // namespace RPCFramework
} // namespace Zolva
