#include "app/local/LocalClient.h"

#include <atomic>
#include <cstdint>
#include <string>

#include <json/value.h>
#include <openssl/rand.h>

#include "app/local/IMagicBox.h"
#include "app/local/IUserManager.h"
#include "app/local/UserLoginError.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace Component {

namespace {

std::atomic<int> g_lastClientId {0};

std::string text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

// Every password check of both protocols passes here, so the lock-out
// holds whichever way a guesser comes in.
bool checkWithUserManager(const ServerInfo& info)
{
    Manager::CUserLoginError* failures = Manager::CUserLoginError::instance();
    const std::string user = text(info.userName);
    const std::string address = text(info.ipAddr);
    if (failures->isLocked(user, address)) {
        Infra::setLastError(errorLoginLocked);
        return false;
    }
    TComPtr<Manager::IUserManager> users = getLocalInstance<Manager::IUserManager>();
    if (!users) {
        return false;
    }
    if (users->login(info)) {
        failures->loginSucceeded(user, address);
        return true;
    }
    const uint32_t error = Infra::getLastError();
    if (error == errorInvalidUserName || error == errorInvalidPassword || error == errorInvalidUserOrPassword) {
        failures->loginFailed(user, address);
    }
    Infra::setLastError(error);
    return false;
}

} // namespace

int CLocalClient::nextId()
{
    return ++g_lastClientId;
}

CLocalClient::CLocalClient(int id) : m_id(id) {}

CLocalClient::~CLocalClient() = default;

void CLocalClient::destroy()
{
    delete this;
}

Infra::CVersion CLocalClient::getVersion()
{
    return Infra::CVersion("CLocalClient", 1, 0, 0, "", __DATE__);
}

bool CLocalClient::checkBroken()
{
    return false;
}

bool CLocalClient::login()
{
    ServerInfo info {};
    if (!getServerInfo(info)) {
        return false;
    }
    return checkWithUserManager(info);
}

bool CLocalClient::logout()
{
    return true;
}

bool CLocalClient::getID(int& id)
{
    id = m_id;
    return true;
}

bool CLocalClient::getCurrentTime(Infra::CTime& time)
{
    time = Infra::CTime::getCurrentTime();
    return true;
}

bool CLocalClient::loginAs(const ServerInfo& info)
{
    return checkWithUserManager(info);
}

bool CLocalClient::reservedOp1(int32_t)
{
    return true;
}

bool CLocalClient::reservedOp2()
{
    return false;
}

bool CLocalClient::hasAuthority(const char*)
{
    return true;
}

bool CLocalClient::getLoginChallenge(LoginChallenge& challenge)
{
    uint32_t random = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1) {
        return false;
    }
    std::string encryption;
    std::string realm;
    TComPtr<Manager::IMagicBox> box = getLocalInstance<Manager::IMagicBox>();
    if (box) {
        Json::Value value;
        box->getProductDefinition("Encryption", value);
        if (value.isNull()) {
            value = "Default";
        }
        if (value.isString()) {
            encryption = value.asString();
        }
        std::string serial;
        if (box->getSerialNo(serial)) {
            realm = "Login to " + serial;
        }
    }
    challenge.encryption = encryption;
    challenge.realm = realm;
    challenge.random = std::to_string(random);
    challenge.mac.clear();
    challenge.authorization.clear();
    return true;
}

} // namespace Component
} // namespace Zolva
