#include "dvrip/src/core/UserHelper.h"

#include <json/value.h>

#include "app/local/IUserManager.h"
#include "infra/component/Client.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {

CUserHelper::CUserHelper() : m_lastError(loginRunning) {}

CUserHelper::~CUserHelper() = default;

bool CUserHelper::logout()
{
    if (!m_user)
        return false;
    bool result = m_user->logout();
    resetUser();
    return result;
}

void CUserHelper::resetUser()
{
    m_user = Component::TComPtr<Component::IClient>();
}

bool CUserHelper::getSessionID(int& id) const
{
    if (!m_user)
        return false;
    int value = id;
    if (!m_user->getID(value))
        return false;
    id = value;
    return true;
}

bool CUserHelper::getClientAddress(std::string& address) const
{
    if (!m_user)
        return false;
    Component::ServerInfo info{};
    m_user->getServerInfo(info);
    address = info.address ? info.address : "";
    return true;
}

bool CUserHelper::checkAuthority(const char* right) const
{
    if (!m_user || right == nullptr)
        return false;
    return m_user->hasAuthority(right);
}

bool CUserHelper::getUserInfo(Json::Value& record) const
{
    if (!m_user)
        return false;
    Component::TComPtr<Manager::IUserManager> users = Component::getLocalInstance<Manager::IUserManager>();
    if (!users)
        return false;
    return users->getUserInfo(m_userName, record);
}

}  // namespace DVRIP
}  // namespace Zolva
