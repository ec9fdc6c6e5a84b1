#include "dvrip/src/auth/SessionLogin.h"

#include <atomic>

#include "app/local/IUserManager.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/UserHelper.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace DVRIP {

Component::TComPtr<Component::IClient> createLoginClient(const Component::ServerInfo& record)
{
    Component::TComPtr<Component::IClient> client =
        Component::getComponentInstance<Component::IClient>(record, Component::localClassId,
                                                            Component::emptyServerInfo);
    // The client keeps a copy of this description: its address, user and
    // client type are what later commands of the connection read. The
    // record takes its user name only through saveUserName.
    if (client)
        client->saveUserName(record.userName);
    return client;
}

bool loginSessionUser(CUserHelper& helper, const std::string& userName, const std::string& password,
                      const char* clientType, const std::string& clientAddress, int& userId,
                      const std::string& passwordType)
{
    static std::atomic<int32_t> loginNumber{0};
    DVRIP_DEBUG("%s:%d,login!\n", __FILE__, __LINE__);
    int mode = 1;
    Manager::getLoginEncryptionMode(userName.c_str(), mode);
    helper.setClientText(clientType ? clientType : "");
    helper.setUserName(userName);
    userId = -1;
    helper.setLastError(CUserHelper::loginRunning);

    std::string handed;
    std::string authorityType;
    if (passwordType == "Plain") {
        handed = password;
        authorityType = mode == 1 ? "Default" : "OldDigest";
    } else if (passwordType == "Default") {
        // Two 32-character digests side by side; a short field yields what
        // it holds, which the check then refuses.
        size_t from = mode == 1 ? 0 : 32;
        handed = from < password.size() ? password.substr(from, 32) : std::string();
        authorityType = "Default";
    } else {
        DVRIP_WARN("%s:%d,login error \n", __FILE__, __LINE__);
        return false;
    }
    helper.setPassword(handed);
    const std::string random = helper.getRandom();

    Component::ServerInfo record{};
    record.address = clientAddress.c_str();
    record.ipAddr = clientAddress.c_str();
    record.userName = userName.c_str();
    record.password = handed.c_str();
    record.random = random.c_str();
    record.clientType = clientType;
    record.passwordType = passwordType.c_str();
    record.authorityType = authorityType.c_str();
    record.option1 = ++loginNumber;

    // The check's own error decides the reply code: an error left over
    // from earlier work on this thread must not.
    Infra::setLastError(0);
    Component::TComPtr<Component::IClient> client = createLoginClient(record);
    const bool ok = client && Component::clientLogin(client.get());
    DVRIP_DEBUG("%s:%d,login succ = %d \n", __FILE__, __LINE__, ok ? 1 : 0);
    if (ok) {
        helper.setUser(client);
        int id = -1;
        client->getID(id);
        userId = id;
        helper.setLastError(0);
    } else {
        helper.resetUser();
        int32_t error = static_cast<int32_t>(Infra::getLastError());
        helper.setLastError(error != 0 ? error : CUserHelper::loginRunning);
    }
    helper.setPasswordType(passwordType);
    helper.setAuthorityType(authorityType);
    return ok;
}

}  // namespace DVRIP
}  // namespace Zolva
