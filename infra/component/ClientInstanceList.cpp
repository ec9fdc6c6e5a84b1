#include "infra/component/ClientInstanceList.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "infra/component/ComponentError.h"
#include "infra/component/ComponentHelper.h"
#include "infra/infra3/Assert.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Timer.h"

namespace Zolva {
namespace Component {

namespace {
bool isLocalClass(const char* clsid)
{
    return clsid && std::strcmp(clsid, localClassId.name) == 0;
}

// Makes the reuse search, the creation and the listing of a client one
// step, so two threads asking for the same remote server get one client.
std::recursive_mutex& creationLock()
{
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

std::string classTypeOf(const ClassID& classId)
{
    const char* name = classId.name ? classId.name : "";
    const char* dot = std::strchr(name, '.');
    return dot ? std::string(name, dot - name) : std::string(name);
}

void endClient(IClient* client)
{
    client->logout();
    client->destroy();
}
}  // namespace

struct CClientInstanceList::Internal {
    Internal() : timer("ClientCheck") {}
    std::recursive_mutex mutex;
    std::vector<IClient*> clients;
    Infra::CTimer timer;
};

namespace {
std::once_flag s_listOnce;
CClientInstanceList* s_list = nullptr;
}  // namespace

CClientInstanceList* CClientInstanceList::instance()
{
    std::call_once(s_listOnce, [] {
        s_list = new CClientInstanceList;
        // At exit only the idle check stops (its timer must not outlive the
        // timer service). The list itself stays: threads still running
        // while exit handlers run (a reactor closing a connection) may be
        // releasing a client through it at that very moment.
        if (std::atexit([] { s_list->stopIdleCheck(); }) != 0)
            Infra::printLog(4, "Unknown", __FILE__, "Zolva::Component::CClientInstanceList::instance", __LINE__,
                            "Unknown", "%s:%s atexit failed, line : %d\n", __FILE__,
                            "Zolva::Component::CClientInstanceList::instance", __LINE__);
    });
    return s_list;
}

CClientInstanceList::CClientInstanceList() : m_internal(new Internal)
{
    // Every 60 ms, starting at once.
    m_internal->timer.start(Infra::TFunction1<void, unsigned int>(&CClientInstanceList::removeIdleClientInstance, this),
                            0, 60, 0, 60000);
}

CClientInstanceList::~CClientInstanceList()
{
    // Clients still listed are neither released nor destroyed: their
    // holders may outlive the list.
    stopIdleCheck();
    delete m_internal;
}

void CClientInstanceList::stopIdleCheck()
{
    m_internal->timer.stopAndWait();
}

IClient* CClientInstanceList::findClient(const ClassID& classId, const ServerInfo& info)
{
    std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
    for (IClient* client : m_internal->clients) {
        if (clientIsSameAs(client, classId, info)) {
            // A listed client always has a holder, so the finder always
            // gets a reference of its own, even in the moment between an
            // explicit client's listing and its creator's hand-over.
            client->addRef();
            return client;
        }
    }
    return nullptr;
}

IClient* CClientInstanceList::findClientById(const ClassID& classId, int id)
{
    std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
    for (IClient* client : m_internal->clients) {
        if (clientIsSameAs(client, classId, id)) {
            client->addRef();
            return client;
        }
    }
    return nullptr;
}

IClient* CClientInstanceList::findClientByIdNoRef(const ClassID& classId, int id)
{
    std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
    for (IClient* client : m_internal->clients) {
        if (clientIsSameAs(client, classId, id))
            return client;
    }
    return nullptr;
}

IClient* CClientInstanceList::findReusableClient(const ClassID& classId, const ServerInfo& info)
{
    std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
    for (IClient* client : m_internal->clients) {
        if (!clientIsBroken(client) && clientIsSameAs(client, classId, info))
            return client;
    }
    return nullptr;
}

void CClientInstanceList::addClient(IClient* client)
{
    if (!client)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
    m_internal->clients.push_back(client);
}

int32_t CClientInstanceList::releaseClientInstance(IClient* client)
{
    ZOLVA_ASSERT(client != NULL);
    int32_t n;
    {
        std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
        n = decreaseRefCount(client);
        if (n == 0) {
            std::vector<IClient*>& v = m_internal->clients;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (*it == client) {
                    v.erase(it);
                    break;
                }
            }
        }
    }
    if (n == 0)
        endClient(client);
    return n;
}

void CClientInstanceList::removeIdleClientInstance(unsigned int)
{
    std::vector<IClient*> idle;
    {
        std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
        std::vector<IClient*>& v = m_internal->clients;
        for (auto it = v.begin(); it != v.end();) {
            IClient* client = *it;
            ZOLVA_ASSERT(client != NULL);
            if (clientIsIdle(client) && getRefCount(client) <= 1) {
                idle.push_back(client);
                it = v.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (IClient* client : idle) {
        // A holder that took a reference meanwhile keeps the client alive,
        // unlisted, until it gives it back.
        if (decreaseRefCount(client) == 0)
            endClient(client);
    }
}

int CClientInstanceList::clientCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_internal->mutex);
    return static_cast<int>(m_internal->clients.size());
}

namespace ClientFactory {
int32_t releaseClientObject(IClient* client)
{
    ZOLVA_ASSERT(client != NULL);
    return CClientInstanceList::instance()->releaseClientInstance(client);
}
}  // namespace ClientFactory

IClientFactoryWrap::IClientFactoryWrap(IFactoryUnknown* original)
    : m_original(dynamic_cast<IClient::IFactory*>(original))
{
    ZOLVA_ASSERT(m_original != NULL);
}

const char* IClientFactoryWrap::clsid()
{
    return m_original->clsid();
}

IUnknown* IClientFactoryWrap::create(const ServerInfo& info)
{
    return make(info, true);
}

IUnknown* IClientFactoryWrap::createAndMake(const ServerInfo& info)
{
    return make(info, false);
}

IUnknown* IClientFactoryWrap::make(const ServerInfo& info, bool explicitly)
{
    std::lock_guard<std::recursive_mutex> creation(creationLock());
    const char* cls = clsid();
    ClassID classId(cls);
    CClientInstanceList* list = CClientInstanceList::instance();
    bool remote = !isLocalClass(cls);
    if (remote) {
        if (IClient* reused = list->findReusableClient(classId, info)) {
            reused->addRef();
            return reused;
        }
    }
    IUnknown* made = m_original->create(info);
    if (!made)
        return nullptr;
    IClient* client = dynamic_cast<IClient*>(made);
    ZOLVA_ASSERT(client != NULL);
    clientCreateInternal(client, classId, info, explicitly);
    if (explicitly) {
        clientGetAndMarkUsing(client);
    } else {
        Detail::takeCreatedObject(client);
        Detail::addRefUnknown(client);
    }
    if (remote) {
        if (IClient* other = list->findReusableClient(classId, info))
            Infra::printLog(2, "Unknown", __FILE__,
                            explicitly ? "Zolva::Component::IClientFactoryWrap::create"
                                       : "Zolva::Component::IClientFactoryWrap::createAndMake",
                            __LINE__, "Unknown",
                            "[%s:%d] this:%p tid:%d, remote client instance %p has been in CClientInstanceList "
                            "already.\n",
                            __FILE__, __LINE__, this, Infra::CThread::getCurrentThreadID(), other);
    }
    list->addClient(client);
    Detail::setCurrentClient(client);
    return client;
}

namespace Detail {

IClientFactoryWrap* getClientFactoryWrap(IFactoryUnknown* factory)
{
    static std::mutex* mutex = new std::mutex;
    static std::map<IFactoryUnknown*, IClientFactoryWrap*>* wraps = new std::map<IFactoryUnknown*, IClientFactoryWrap*>;
    std::lock_guard<std::mutex> guard(*mutex);
    IClientFactoryWrap*& wrap = (*wraps)[factory];
    if (!wrap)
        wrap = new IClientFactoryWrap(factory);
    return wrap;
}

IClient* findClientInstance(const ClassID& classId, const ServerInfo& info)
{
    return CClientInstanceList::instance()->findClient(classId, info);
}

IClient* findClientInstanceById(const ClassID& classId, int id)
{
    return CClientInstanceList::instance()->findClientById(classId, id);
}

IClient* createClientInstance(const ClassID& classId, const ServerInfo& info)
{
    std::string type = classTypeOf(classId);
    IClient* unused = nullptr;
    IFactoryUnknown* factory =
        CComponentHelper::getComponentFactory(IClient::iid(), ClassID(type.c_str()), emptyServerInfo, unused);
    IClientFactoryWrap* wrap = dynamic_cast<IClientFactoryWrap*>(factory);
    if (!wrap) {
        Infra::setLastError(errorClientNotFound);
        return nullptr;
    }
    IUnknown* made = wrap->createAndMake(info);
    if (!made) {
        Infra::setLastError(errorClientNotExist);
        return nullptr;
    }
    return static_cast<IClient*>(made);
}

void markClientUsed(IClient* client)
{
    if (!client)
        return;
    if (clientGetAndMarkUsing(client) == 0)
        releaseUnknown(client);
}

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
