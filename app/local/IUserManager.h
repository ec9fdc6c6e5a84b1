// Manager::IUserManager ("UserManager") and Manager::IUserManagerEx
// ("UserManagerEx"): the device's users.
//
// This device knows one user, the one of the configuration table "Service".
// Operations that it does not implement set the last error 0x10030010 and
// answer false; those are the defaults below.
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Component {
struct ServerInfo;
}

namespace Manager {

class IUserManager : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        // The one-argument form answers no object on this device.
        virtual Component::IUnknown* create(int reserved) = 0;
        // A new user manager that reads the current "Service" table.
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "UserManager"; }

    virtual bool getAuthorityList(Json::Value& list);
    virtual bool getErrorNo(int& error);
    virtual bool addGroup(const Json::Value& group);
    virtual bool deleteGroup(const std::string& name);
    virtual bool modifyGroup(const std::string& name, const Json::Value& group);
    virtual bool getGroupInfo(const std::string& name, Json::Value& group);
    virtual bool getGroupInfoAll(Json::Value& groups);
    // Replaces the user when the record has a string "Name" and "Password".
    virtual bool addUser(const Json::Value& user);
    virtual bool deleteUser(const std::string& name);
    // Sets the user's "Name" from the record's string "Name".
    virtual bool modifyUser(const std::string& name, const Json::Value& user);
    // False when the new password is empty or the old one is wrong.
    virtual bool modifyPassword(const std::string& name, const std::string& newPassword,
                                const std::string& oldPassword);
    // The user record ("Name", plain "Password"), whatever the name.
    virtual bool getUserInfo(const std::string& name, Json::Value& user);
    virtual bool getUserInfoAll(Json::Value& users);
    virtual bool setDefault();
    virtual bool saveFile();
    virtual bool getActiveUserInfoAll(Json::Value& users);
    virtual bool kickOut(int id);
    virtual bool blockPeer(int id, int seconds);
    virtual bool convertPassword(const std::string& name, const std::string& password, std::string& out);
    virtual bool deriveAuth(const std::string& name, const std::string& derived, const std::string& random,
                            std::string& out);
    virtual bool derivePasswd(const std::string& name, const std::string& password, std::string& out);
    // Checks the login of info: user name, password text, random text and
    // password type ("Default": the login digest, "Plain": the password).
    virtual bool login(const Component::ServerInfo& info);
    virtual bool getCaps(Json::Value& caps);
    virtual bool modifyPasswordByType(const std::string& name, const std::string& newPassword,
                                      const std::string& oldPassword, int type);
    virtual bool changePassword(const std::string& name, const std::string& newPassword,
                                const std::string& oldPassword);

    // The JSON-RPC side names changePassword so.
    bool modifyUserPassword(const std::string& name, const std::string& newPassword,
                            const std::string& oldPassword)
    {
        return changePassword(name, newPassword, oldPassword);
    }
};

class IUserManagerEx : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "UserManagerEx"; }

    // Forward to the user manager that existed when this object was made and
    // answer its result. The name is not used.
    virtual bool modifyUser(const char* name, const Json::Value& user);
    virtual bool modifyPassword(const char* name, const char* newPassword, const char* oldPassword);
};

// The half of a DVRIP login answer to check: 2 when the product definition's
// "Encryption" is "OldDigest", else 1. The user name is not used.
bool getLoginEncryptionMode(const char* userName, int& mode);

// Remaining attempts and lock time of a failed login (byte 0 and bytes 2..3
// of a 16-byte detail). This device keeps none: always false, nothing filled.
bool getLoginFailDetail(const char* userName, const char* clientType = nullptr,
                        unsigned char* detail = nullptr);

} // namespace Manager
} // namespace Zolva
