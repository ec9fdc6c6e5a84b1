#include "infra/component/Client.h"

#include <atomic>
#include <cstring>
#include <string>

#include "infra/component/ClientInstanceList.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Assert.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Signal.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace Component {

namespace {
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

std::atomic<Detail::MilliSecondClock> s_clock{nullptr};

// The current-client slot of each thread: the id of the client last made
// current, 0 in a thread that never set one.
thread_local int t_currentClientId = 0;
}  // namespace

struct IClient::ClientInternal {
    explicit ClientInternal() : statusSignal(8) {}

    std::string className;
    std::string address;
    int32_t port = 0;
    std::string userName;
    std::string password;
    std::string random;
    std::string authorityType;
    std::string authorityInfo;
    std::string passwordType;
    uint8_t loginType = 0;
    uint8_t loginFlag = 0;
    int32_t option1 = 0;
    std::string clientType;
    std::string ipAddr;
    uint8_t option2 = 0;
    int32_t option3 = 0;
    int32_t option4 = 0;
    std::string deviceId;
    std::string proxyToken;
    std::string stochasticId;

    bool userNameSaved = false;
    // Written by the thread that logs in or checks the client, read by the
    // idle check on a timer thread.
    std::atomic<int32_t> state{clientStateCreated};
    Infra::CTime loginTime;
    std::atomic<uint64_t> lastUseTime{0};
    bool createdExplicitly = false;
    std::atomic<int32_t> inUse{0};
    Infra::TSignal5<void*, ClassID, TComPtr<IClient>, IClient::Status, int> statusSignal;
};

struct ClientAccess {
    static IClient::ClientInternal*& get(IClient* client) { return client->m_internal; }
};

namespace {
IClient::ClientInternal* record(IClient* client)
{
    if (client == NULL || ClientAccess::get(client) == NULL)
        Infra::assertFailed("client != NULL && client->m_internal != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return ClientAccess::get(client);
}

bool notImplemented()
{
    Infra::setLastError(errorNotImplemented);
    return false;
}

// Type of a class id: its name up to the first ".".
std::string classType(const ClassID& classId)
{
    const char* name = orEmpty(classId.name);
    const char* dot = std::strchr(name, '.');
    return dot ? std::string(name, dot - name) : std::string(name);
}

bool classMatches(const IClient::ClientInternal* in, const ClassID& classId)
{
    std::string type = classType(classId);
    return in->className.size() >= type.size() && in->className.compare(0, type.size(), type) == 0;
}
}  // namespace

IClient::IClient() : m_internal(nullptr) {}

IClient::~IClient()
{
    delete m_internal;
    m_internal = nullptr;
}

bool IClient::getCurrentTime(Infra::CTime&)
{
    return notImplemented();
}

bool IClient::setCurrentTime(const Infra::CTime&, int)
{
    return notImplemented();
}

bool IClient::loginAs(const ServerInfo&)
{
    return notImplemented();
}

bool IClient::reservedOp1(int32_t)
{
    return notImplemented();
}

bool IClient::reservedOp2()
{
    return notImplemented();
}

bool IClient::getLoginChallenge(LoginChallenge&)
{
    return notImplemented();
}

bool IClient::hasAuthority(const char*)
{
    return notImplemented();
}

bool IClient::attachStatusProc(StatusProc proc)
{
    ZOLVA_ASSERT(m_internal);
    return m_internal->statusSignal.attach(proc, 0) > 0;
}

bool IClient::detachStatusProc(StatusProc proc)
{
    ZOLVA_ASSERT(m_internal);
    return m_internal->statusSignal.detach(proc, false) >= 0;
}

bool IClient::getServerInfo(ServerInfo& info)
{
    ZOLVA_ASSERT(m_internal);
    ClientInternal* in = m_internal;
    info.address = in->address.c_str();
    info.port = in->port;
    info.userName = in->userName.c_str();
    info.password = in->password.c_str();
    info.random = in->random.c_str();
    info.loginType = in->loginType;
    info.loginFlag = in->loginFlag;
    info.clientType = in->clientType.c_str();
    info.ipAddr = in->ipAddr.c_str();
    info.authorityType = in->authorityType.c_str();
    info.authorityInfo = in->authorityInfo.c_str();
    info.option1 = in->option1;
    info.passwordType = in->passwordType.c_str();
    info.option2 = in->option2;
    info.option3 = in->option3;
    info.option4 = in->option4;
    info.deviceId = in->deviceId.c_str();
    info.proxyToken = in->proxyToken.c_str();
    info.stochasticId = in->stochasticId.c_str();
    if (in->userName.empty())
        Infra::printWarn("[%s:%d] this:%p tid:%d, userName of client is a null string!\n", __FILE__, __LINE__,
                         this, Infra::CThread::getCurrentThreadID());
    return true;
}

bool IClient::saveUserName(const char* name)
{
    ZOLVA_ASSERT(m_internal);
    if (m_internal->userNameSaved) {
        Infra::printWarn("[%s:%d] this:%p tid:%d, username of client has already saved.\n", __FILE__, __LINE__, this,
                         Infra::CThread::getCurrentThreadID());
        return true;
    }
    m_internal->userName = orEmpty(name);
    m_internal->userNameSaved = true;
    return true;
}

IClient* IClient::IFactory::getClientById(int id)
{
    ClassID classId(clsid());
    return CClientInstanceList::instance()->findClientByIdNoRef(classId, id);
}

void clientCreateInternal(IClient* client, const ClassID& classId, const ServerInfo& info, bool createdExplicitly)
{
    if (client == NULL || ClientAccess::get(client) != NULL)
        Infra::assertFailed("client != NULL && client->m_internal == NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    IClient::ClientInternal* in = new IClient::ClientInternal;
    in->className = orEmpty(classId.name);
    in->address = orEmpty(info.address);
    in->port = info.port;
    in->password = orEmpty(info.password);
    in->random = orEmpty(info.random);
    in->authorityType = orEmpty(info.authorityType);
    in->authorityInfo = orEmpty(info.authorityInfo);
    in->passwordType = orEmpty(info.passwordType);
    in->loginType = info.loginType;
    in->loginFlag = info.loginFlag;
    in->option1 = info.option1;
    in->clientType = orEmpty(info.clientType);
    in->ipAddr = orEmpty(info.ipAddr);
    in->option2 = info.option2;
    in->option3 = info.option3;
    in->option4 = info.option4;
    in->deviceId = orEmpty(info.deviceId);
    in->proxyToken = orEmpty(info.proxyToken);
    in->stochasticId = orEmpty(info.stochasticId);
    // The user name is not taken from the description: it starts empty and
    // is stored once by saveUserName.
    in->lastUseTime = Detail::clientNow();
    in->createdExplicitly = createdExplicitly;
    ClientAccess::get(client) = in;
}

bool clientLogin(IClient* client)
{
    IClient::ClientInternal* in = record(client);
    in->lastUseTime = Detail::clientNow();
    if (!client->login())
        return false;
    in->loginTime = Infra::CTime::getCurrentTime();
    in->state = clientStateLogined;
    return true;
}

bool clientUpdateBroken(IClient* client)
{
    IClient::ClientInternal* in = record(client);
    in->lastUseTime = Detail::clientNow();
    if (client->checkBroken()) {
        in->state = clientStateBroken;
        return true;
    }
    return false;
}

bool clientIsCreated(IClient* client)
{
    return record(client)->state == clientStateCreated;
}

bool clientIsLogined(IClient* client)
{
    return record(client)->state == clientStateLogined;
}

bool clientIsBroken(IClient* client)
{
    return record(client)->state == clientStateBroken;
}

int32_t clientGetState(IClient* client)
{
    return record(client)->state;
}

bool clientIsIdle(IClient* client)
{
    IClient::ClientInternal* in = record(client);
    if (in->state != clientStateCreated || in->createdExplicitly)
        return false;
    uint64_t idleFor = Detail::clientNow() - in->lastUseTime.load();
    return idleFor > 300000;
}

bool clientIsSameAs(IClient* client, const ClassID& classId, int id)
{
    IClient::ClientInternal* in = record(client);
    int clientId = -1;
    client->getID(clientId);
    return classMatches(in, classId) && clientId == id;
}

bool clientIsSameAs(IClient* client, const ClassID& classId, const ServerInfo& info)
{
    IClient::ClientInternal* in = record(client);
    // authorityInfo, option4, stochasticId, rpcPort and reserved take no
    // part: descriptions that differ only there name the same server.
    return classMatches(in, classId) && in->address == orEmpty(info.address) && in->port == info.port &&
           in->userName == orEmpty(info.userName) && in->password == orEmpty(info.password) &&
           in->random == orEmpty(info.random) && in->loginType == info.loginType &&
           in->loginFlag == info.loginFlag && in->option1 == info.option1 &&
           in->clientType == orEmpty(info.clientType) && in->ipAddr == orEmpty(info.ipAddr) &&
           in->deviceId == orEmpty(info.deviceId) && in->proxyToken == orEmpty(info.proxyToken) &&
           in->option2 == info.option2 && in->option3 == info.option3 &&
           in->passwordType == orEmpty(info.passwordType) && in->authorityType == orEmpty(info.authorityType);
}

int32_t clientGetAndMarkUsing(IClient* client)
{
    return record(client)->inUse.exchange(1);
}

namespace Detail {

int32_t addRefClient(IClient* client)
{
    return addRefUnknown(client);
}

int32_t releaseClient(IClient* client)
{
    return releaseUnknown(client);
}

bool setCurrentClient(IClient* client)
{
    if (!client)
        return false;
    int id = -1;
    client->getID(id);
    t_currentClientId = id;
    return true;
}

int getCurrentClientId()
{
    return t_currentClientId;
}

void resetCurrentClient()
{
    t_currentClientId = 0;
}

void setClientClock(MilliSecondClock clock)
{
    s_clock.store(clock);
}

uint64_t clientNow()
{
    MilliSecondClock clock = s_clock.load();
    return clock ? clock() : Infra::CTime::getCurrentMilliSecond();
}

void comPtrEmptyCall(const char* function)
{
    Infra::assertFailed("m_ptr != NULL", function, __FILE__, __LINE__);
}

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
