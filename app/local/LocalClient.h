// Component::CLocalClient: the client of the running process, the login
// object that the DVRIP and JSON-RPC logins make for a user.
//
// A new object per lookup of "Client"; each takes the next id of a
// process-wide counter (the first client is 1). Used by the thread that
// looked it up. Every login check asks a fresh user manager, so it sees the
// current "Service" table.
#pragma once

#include "infra/component/Client.h"

namespace Zolva {
namespace Component {

class CLocalClient : public IClient
{
public:
    explicit CLocalClient(int id);
    ~CLocalClient() override;

    // The id the next client gets.
    static int nextId();

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool checkBroken() override;
    // Checks the client's own server information with the user manager.
    bool login() override;
    bool logout() override;
    bool getID(int& id) override;
    bool getCurrentTime(Infra::CTime& time) override;
    // Checks another login record (the second step of a JSON-RPC login)
    // exactly as login() checks the client's own.
    bool loginAs(const ServerInfo& info) override;
    bool reservedOp1(int32_t arg) override;
    bool reservedOp2() override;
    // encryption: the product definition's "Encryption" ("Default" when it
    // has none); realm: "Login to <serial>"; random: a decimal number from
    // the cryptographic random generator.
    bool getLoginChallenge(LoginChallenge& challenge) override;
    // The device's one user holds every right.
    bool hasAuthority(const char* right) override;

private:
    int m_id;
};

} // namespace Component
} // namespace Zolva
