#include "infra/component/ComponentHelper.h"

#include <cstring>

#include "infra/component/ClientInstanceList.h"
#include "infra/component/ComponentError.h"
#include "infra/component/detail/FactoryRegistry.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace Component {
namespace Detail {

namespace {
const char* const kFunction = "Zolva::Component::Detail::CComponentHelper::getComponentFactory";

bool isClientIid(const char* iid)
{
    return iid && std::strcmp(iid, IClient::iid()) == 0;
}

void printStepFailure(int level, int line, const char* format, const char* iid)
{
    Infra::printLog(level, "Unknown", __FILE__, kFunction, line, "Unknown", format, __FILE__, line,
                    Infra::CThread::getCurrentThreadID(), iid ? iid : "");
}

// Gives a client reference back. The caller of a failed login holds the
// only reference a lookup client may have besides the list's; when this
// lookup made the client and its first login failed, the list's reference
// goes too, so that a client holding a password does not linger.
void dropClient(IClient* client, bool madeHere)
{
    if (madeHere && clientGetAndMarkUsing(client) == 0)
        releaseUnknown(client);
    releaseUnknown(client);
}

// Brings a remote server's client into the logged-in state. Returns null
// (with the reference given back) when that fails.
IClient* clientStep(const char* iid, const ClassID& classId, const ServerInfo& server)
{
    IClient* client = findClientInstance(classId, server);
    if (client) {
        switch (clientGetState(client)) {
        case clientStateCreated:
        case clientStateBroken:
            if (!clientLogin(client)) {
                releaseUnknown(client);
                printStepFailure(6, __LINE__, "[%s:%d] tid:%d, iid=%s could not been got because log failed.\n", iid);
                return nullptr;
            }
            break;
        case clientStateLogined:
            if (clientUpdateBroken(client) && !clientLogin(client)) {
                releaseUnknown(client);
                printStepFailure(6, __LINE__, "[%s:%d] tid:%d, iid=%s could not been got because re-log failed.\n",
                                 iid);
                return nullptr;
            }
            break;
        default:
            Infra::printLog(2, "Unknown", __FILE__, kFunction, __LINE__, "Unknown",
                            "[%s:%d] tid:%d, Infra.getComponentFactory(): client state is unknown!\n", __FILE__,
                            __LINE__, Infra::CThread::getCurrentThreadID());
            releaseUnknown(client);
            return nullptr;
        }
        return client;
    }
    client = createClientInstance(classId, server);
    if (!client) {
        printStepFailure(2, __LINE__,
                         "[%s:%d] tid:%d, iid (%s) could not been got because clientInstance could not be created.\n",
                         iid);
        return nullptr;
    }
    if (!clientLogin(client)) {
        dropClient(client, true);
        printStepFailure(6, __LINE__, "[%s:%d] tid:%d, iid=%s could not been generated because log failed.\n", iid);
        return nullptr;
    }
    return client;
}

// Steps 3 to 9 of the lookup: the registry search under its lock.
IFactoryUnknown* registryStep(const char* iid, const ClassID& classId, IClient* found, IClient*& client)
{
    IFactoryUnknown* factory = nullptr;
    IClientFactoryWrap* wrap = nullptr;
    bool failed = false;
    lockFactoryRegistry();
    switch (findRegisteredFactory(iid, classId.name, factory)) {
    case RegistryHit::noInterface:
        Infra::setLastError(errorInterfaceNotFound);
        failed = true;
        break;
    case RegistryHit::noClass:
        Infra::setLastError(errorClassNotFound);
        failed = true;
        break;
    case RegistryHit::found:
        if (found)
            setCurrentClient(found);
        client = found;
        if (isClientIid(iid))
            wrap = getClientFactoryWrap(factory);
        else
            markClientUsed(found);
        break;
    }
    unlockFactoryRegistry();
    if (failed) {
        // Given back outside the registry lock: ending a client may look
        // components up again.
        if (found)
            releaseUnknown(found);
        return nullptr;
    }
    return wrap ? wrap : factory;
}
}  // namespace

IFactoryUnknown* CComponentHelper::getComponentFactory(const char* iid, const ClassID& classId,
                                                       const ServerInfo& server, IClient*& client)
{
    client = nullptr;
    IClient* found = nullptr;
    if (!isClientIid(iid) && &server != &emptyServerInfo) {
        found = clientStep(iid, classId, server);
        if (!found)
            return nullptr;
    }
    return registryStep(iid, classId, found, client);
}

IFactoryUnknown* CComponentHelper::getComponentFactoryById(const char* iid, const ClassID& classId, int clientId,
                                                           IClient*& client)
{
    client = nullptr;
    IClient* found = nullptr;
    if (!isClientIid(iid) && clientId != -1) {
        found = findClientInstanceById(classId, clientId);
        if (!found)
            return nullptr;
    }
    return registryStep(iid, classId, found, client);
}

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
