// IClient: the framework's connection to a component server, and the
// per-thread current client.
//
// A client keeps its own copy of the server's description, a login state
// and the times of its use (the client record, built by
// clientCreateInternal). The process-wide list of clients and the client
// factories are in ClientInstanceList.h.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/ComPtr.h"
#include "infra/component/Factory.h"
#include "infra/component/ServerInfo.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Zolva {
namespace Infra {
class CTime;
}

namespace Component {

// What a login returned when it was answered with a challenge.
struct LoginChallenge {
    LoginChallenge() : reserved() {}
    std::string encryption;
    std::string realm;
    std::string random;
    std::string mac;
    std::string authorization;
    uint8_t reserved[108];
};

class IClient : public IUnknown {
public:
    // Status changes a client could report to its status procedures; no
    // client of this system emits one.
    enum Status {
        statusLogined = 0,
        statusBroken = 1,
        statusRelogined = 2,
        statusLogout = 3,
    };

    typedef Infra::TFunction5<void, void*, ClassID, TComPtr<IClient>, Status, int> StatusProc;

    class IFactory : public IFactoryUnknown {
    public:
        // A new client object without client record, or null.
        virtual IUnknown* create(const ServerInfo& info) = 0;
        // The listed client of this factory's class with that id, without a
        // reference, or null.
        IClient* getClientById(int id);
    };

    static const char* iid() { return "Client"; }

    IClient();
    ~IClient() override;

    virtual bool checkBroken() = 0;
    virtual bool login() = 0;
    virtual bool logout() = 0;
    virtual bool getID(int& id) = 0;
    // The operations below are not implemented in the base: they set
    // 0x10030010 and return false.
    virtual bool getCurrentTime(Infra::CTime& time);
    virtual bool setCurrentTime(const Infra::CTime& time, int tolerance);
    virtual bool loginAs(const ServerInfo& info);
    virtual bool reservedOp1(int32_t arg);
    virtual bool reservedOp2();
    virtual bool getLoginChallenge(LoginChallenge& challenge);
    virtual bool attachStatusProc(StatusProc proc);
    virtual bool detachStatusProc(StatusProc proc);
    // Whether the client's user holds the named right; not implemented in
    // the base.
    virtual bool hasAuthority(const char* right);

    // Fills every field from the client record (texts point into the
    // record); rpcPort and reserved are left as they were.
    bool getServerInfo(ServerInfo& info);
    // Stores the user name once; later calls keep the first name.
    bool saveUserName(const char* name);

    struct ClientInternal;

private:
    friend struct ClientAccess;
    ClientInternal* m_internal;
};

// Login states of the client record.
enum ClientState {
    clientStateCreated = 0,  // never logged in, or the last login failed
    clientStateLogined = 1,
    clientStateBroken = 2,
};

void clientCreateInternal(IClient* client, const ClassID& classId, const ServerInfo& info,
                          bool createdExplicitly);
bool clientLogin(IClient* client);
// True when the client's connection turned out broken.
bool clientUpdateBroken(IClient* client);
bool clientIsCreated(IClient* client);
bool clientIsLogined(IClient* client);
bool clientIsBroken(IClient* client);
// A lookup client that never logged in and was not used for five minutes.
bool clientIsIdle(IClient* client);
bool clientIsSameAs(IClient* client, const ClassID& classId, int id);
bool clientIsSameAs(IClient* client, const ClassID& classId, const ServerInfo& info);
// Marks the client in use; returns the previous mark (0 on first use).
int32_t clientGetAndMarkUsing(IClient* client);
// The client's login state (a ClientState value).
int32_t clientGetState(IClient* client);

namespace Detail {
// Stores the client's id as the calling thread's current client; null
// changes nothing and gives false.
bool setCurrentClient(IClient* client);
// The calling thread's current client id; 0 when none was set.
int getCurrentClientId();
// Request dispatchers call this before every request so that a client of an
// earlier request never carries over to the next one on the same thread.
void resetCurrentClient();

// Milliseconds clock of the client records (idle check, last use). Tests
// replace it; null restores the system's monotonic clock.
typedef uint64_t (*MilliSecondClock)();
void setClientClock(MilliSecondClock clock);
uint64_t clientNow();
}  // namespace Detail

}  // namespace Component
}  // namespace Zolva
