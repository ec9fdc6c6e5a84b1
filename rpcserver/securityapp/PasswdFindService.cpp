#include "rpcserver/securityapp/PasswdFindService.h"

#include "app/local/IUserManager.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CPasswdFindService S;

const S::Row kMethods[] = {
    {"PasswdFind.setContact", Select::noObject, &S::setContact, true},
    {"PasswdFind.getContact", Select::noObject, &S::getContact},
    {"PasswdFind.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CPasswdFindService::CPasswdFindService() : TRpcService(kMethods) {}

int CPasswdFindService::Init(const Json::Value& login)
{
    const int ret = TRpcService::Init(login);
    // The login holds the password too: keep only the name.
    const std::string name = getParam(login, ".UserName", "");
    Infra::CGuard guard(m_lock);
    m_userName = name;
    return ret;
}

std::string CPasswdFindService::userName()
{
    Infra::CGuard guard(m_lock);
    return m_userName;
}

// A reserved account whose name is that of the first user group.
bool CPasswdFindService::permitted()
{
    const std::string name = userName();
    const Component::TComPtr<Manager::IUserManager> users = RPCServer::lookupSessionComponent<Manager::IUserManager>(*this);
    if (!users)
        return false;
    bool reserved = false;
    {
        // The record holds the password as well: only "Reserved" is read.
        Json::Value user;
        if (users->getUserInfo(name, user))
            reserved = getParam<bool>(user, ".Reserved", false);
    }
    int index = -1;
    Json::Value groups;
    if (users->getGroupInfoAll(groups) && groups.isArray()) {
        Infra::CGuard guard(m_lock);
        const Json::Value wanted(name);
        for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
            const Json::Value& group = groups[i];
            if (group.isObject() && group.isMember("Name") && group["Name"] == wanted) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    return reserved && index == 0;
}

void CPasswdFindService::setContact(Call& c)
{
    if (!permitted()) {
        Infra::setLastError(kErrorNotPermitted);
        return;
    }
    const std::string contact = getParam(c.request, ".params.contact", "");
    const int mode = getParam<int>(c.request, ".params.mode", -1);
    if (contact.empty() || mode < 1) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->setContact(contact.c_str(), mode));
}

void CPasswdFindService::getContact(Call& c)
{
    std::string contact;
    int mode = 0;
    if (!c.object->getContact(contact, mode))
        return;
    c.result(true);
    c.response["params"]["contact"] = contact;
    c.response["params"]["mode"] = mode;
}

} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
