// CmdsUserLogin: the handler of the DVRIP login (0xA0) and logout (0x0A) of
// one connection. Reads the credentials, offers TLS once, runs the
// challenge step of a two-step login, enforces the connection limit, logs
// the session user in, mirrors the login on the program's own JSON-RPC
// server (whose session id becomes the connection's sequence id) and
// answers 0xB0.
//
// One per connection, made on its first 0xA0/0x0A and deleted with it;
// runs on the DVRIP service thread. Its destructor ends the connection's
// JSON-RPC session when the 0xF6 handler has not taken it.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/core/CommandOperation.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CmdsUserLogin : public CCommandOperation {
public:
    explicit CmdsUserLogin(conn* c);
    ~CmdsUserLogin() override;

    int OnOpStOnCommand() override;

    int32_t loginType() const { return m_loginType; }
    int32_t loginStep() const { return m_loginStep; }
    int32_t rpcSessionId() const { return m_rpcSessionId; }

    // The 0xB0 result code (byte 9) and result (byte 8) of an error code.
    static void resultOfError(int32_t error, uint8_t& result, uint8_t& code);

private:
    int login();
    // True when the offer was made (the request ends there).
    bool offerTLS();
    int loginInit();
    int decodePassWord();
    bool checkOnline();
    bool doLogin(int32_t& err, int& userId);
    bool verifyLoginInfo(int32_t& err);
    void setLoginResult(int32_t err);
    int sendLoginReply();
    int logout();
    void closeRPCSession();

    bool getRandom(std::string& random);
    int sendRandomInfo(const std::string& random);
    bool loginRPCServer(int32_t& err);
    void baseRPCParams(Json::Value& params);

    std::string clientAddress() const;

    std::string m_userName;
    std::string m_password;
    int32_t m_loginType;
    int32_t m_loginStep;
    int32_t m_rpcSessionId;
    uint8_t m_autoRegProtocol;
    uint8_t m_tlsOffered;
};

// Erases a connection's user-URL entry when its session ends (called once
// by initCommandHandlers).
void installUserUrlCleanup();

// The user name and password of a logged-in connection, by sequence id.
struct tagUserurlInfo {
    std::string userName;
    std::string password;
};
bool getUserUrlInfo(uint32_t sequence, tagUserurlInfo& info);

}  // namespace DVRIP
}  // namespace Zolva
