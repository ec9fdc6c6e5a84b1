// The process-wide client list, the client factory wrapper and the client
// lookups built on them.
//
// CClientInstanceList holds no references of its own: a listed client lives
// as long as its holders (a lookup client also carries one reference for
// the list until its first successful use). Idle lookup clients are removed
// by a periodic check on a timer thread. Lock order: the creation lock, then
// the list's lock; the registry lock before the wrapper table's.
#pragma once

#include <cstdint>

#include "infra/component/Client.h"

namespace Zolva {
namespace Component {

class CClientInstanceList {
public:
    static CClientInstanceList* instance();

    // First listed client of the class type and server, with one added
    // reference; null when none.
    IClient* findClient(const ClassID& classId, const ServerInfo& info);
    IClient* findClientById(const ClassID& classId, int id);
    IClient* findClientByIdNoRef(const ClassID& classId, int id);
    // First listed client that is not broken, without a reference.
    IClient* findReusableClient(const ClassID& classId, const ServerInfo& info);
    void addClient(IClient* client);
    // Gives one reference back; the last one unlists the client, logs it
    // out and destroys it. Returns the new count.
    int32_t releaseClientInstance(IClient* client);
    // Procedure of the "ClientCheck" timer: unlists and ends every idle
    // client nobody else holds.
    void removeIdleClientInstance(unsigned int param);

    // Number of listed clients, for diagnostics and tests.
    int clientCount();

    CClientInstanceList(const CClientInstanceList&) = delete;
    CClientInstanceList& operator=(const CClientInstanceList&) = delete;

private:
    CClientInstanceList();
    ~CClientInstanceList();
    // Stops the idle check and waits for a check under way.
    void stopIdleCheck();
    struct Internal;
    Internal* m_internal;
};

namespace ClientFactory {
int32_t releaseClientObject(IClient* client);
}

// Every client factory is used through its wrapper, which lists each new
// client and reuses a listed client of the same remote server.
class IClientFactoryWrap : public IClient::IFactory {
public:
    explicit IClientFactoryWrap(IFactoryUnknown* original);
    ~IClientFactoryWrap() override {}

    const char* clsid() override;
    // An explicit client: listed, marked in use, count 1.
    IUnknown* create(const ServerInfo& info) override;
    // A lookup client: listed, not in use, count 2 (one for the caller,
    // one kept for the list until its first use by a lookup).
    IUnknown* createAndMake(const ServerInfo& info);

private:
    IUnknown* make(const ServerInfo& info, bool explicitly);
    IClient::IFactory* m_original;
};

namespace Detail {
IClientFactoryWrap* getClientFactoryWrap(IFactoryUnknown* factory);
IClient* findClientInstance(const ClassID& classId, const ServerInfo& info);
IClient* findClientInstanceById(const ClassID& classId, int id);
// Makes a lookup client for the server through the client factory of the
// class's type; sets 0x10030002 or 0x10030003 when it cannot.
IClient* createClientInstance(const ClassID& classId, const ServerInfo& info);
// At the end of a lookup: the first use gives the list's reference back.
void markClientUsed(IClient* client);
}  // namespace Detail

}  // namespace Component
}  // namespace Zolva
