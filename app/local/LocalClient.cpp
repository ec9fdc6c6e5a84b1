#include "app/local/LocalClient.h"

#include <atomic>
#include <cstdint>
#include <string>

#include <json/value.h>
#include <openssl/rand.h>

#include "app/local/IMagicBox.h"
#include "app/local/IUserManager.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace Component {

namespace {

std::atomic<int> g_lastClientId {0};

bool checkWithUserManager(const ServerInfo& info)
{
    TComPtr<Manager::IUserManager> users = getLocalInstance<Manager::IUserManager>();
    if (!users) {
        return false;
    }
    return users->login(info);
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
