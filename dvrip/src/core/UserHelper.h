// The session of one DVRIP connection: SesionInfo_t, referenced by the
// connection's context, and its CUserHelper, which holds who is logged in
// on the connection. The login handler fills the helper; the connection's
// teardown logs the user out and deletes both.
//
// Used on the network service thread and by the handlers' own threads; the
// helper has no lock.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Client.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Component {
class IClient;
}

namespace DVRIP {

class CUserHelper {
public:
    // m_lastError while a login runs (and before the first).
    static constexpr int32_t loginRunning = -101;

    CUserHelper();
    ~CUserHelper();

    CUserHelper(const CUserHelper&) = delete;
    CUserHelper& operator=(const CUserHelper&) = delete;

    Component::TComPtr<Component::IClient> getUser() const { return m_user; }
    bool hasUser() const { return static_cast<bool>(m_user); }
    void setUser(const Component::TComPtr<Component::IClient>& user) { m_user = user; }
    // The user object's logout (its result), then the object is released;
    // false when no user is held.
    bool logout();
    void resetUser();
    // The address of the user object's server information; false when no
    // user is held.
    bool getClientAddress(std::string& address) const;

    // Whether the session's user holds the right; false without a user.
    bool checkAuthority(const char* right) const;
    // The session user's record from the user manager; false without a
    // user, a user manager or a record.
    bool getUserInfo(Json::Value& record) const;

    // The login session id of the user object (its client id); false, with
    // `id` untouched, when no user is logged in.
    bool getSessionID(int& id) const;
    bool getUserName(std::string& name) const
    {
        name = m_userName;
        return true;
    }
    const std::string& userName() const { return m_userName; }
    void setUserName(const std::string& name) { m_userName = name; }
    const std::string& getPassword() const { return m_password; }
    void setPassword(const std::string& password) { m_password = password; }
    const std::string& getExtraText() const { return m_extraText; }
    void setExtraText(const std::string& text) { m_extraText = text; }
    int32_t getLastError() const { return m_lastError; }
    void setLastError(int32_t error) { m_lastError = error; }
    const std::string& getPasswordType() const { return m_passwordType; }
    void setPasswordType(const std::string& type) { m_passwordType = type; }
    const std::string& getAuthorityType() const { return m_authorityType; }
    void setAuthorityType(const std::string& type) { m_authorityType = type; }
    const std::string& getClientText() const { return m_clientText; }
    void setClientText(const std::string& text) { m_clientText = text; }
    const std::string& getRandom() const { return m_random; }
    void setRandom(const std::string& random) { m_random = random; }

private:
    Component::TComPtr<Component::IClient> m_user;
    std::string m_userName;
    std::string m_password;
    std::string m_extraText;
    int32_t m_lastError;
    std::string m_passwordType;
    std::string m_authorityType;
    std::string m_clientText;
    std::string m_random;
};

struct SesionInfo_t {
    CUserHelper* user = nullptr;
};

}  // namespace DVRIP
}  // namespace Zolva
