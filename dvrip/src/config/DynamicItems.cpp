// The dynamic sub-connection items of the 0xF4 protocol: opening, binding,
// driving and removing the dynamic links of the requester's login session.
// A link is only ever reached through the session that asked for it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <json/value.h>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/auth/SessionGate.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DynamicItems.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/talk/TalkBackProcess.h"
#include "infra/utils/JsonRead.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

CNetDynamicManager* manager()
{
    return CNetDynamicManager::instance();
}

const DynamicLinkCalls kRealCalls = {
    [](int protocol, unsigned* id, int* port, const char* address, const int* session) {
        return manager()->AddConnection(protocol, id, port, address, session);
    },
    [](unsigned id) { return manager()->DeleteConnection(id); },
    [](int session, unsigned id, NetFramework::CSock* sock, int keep, uint64_t* join) {
        return manager()->RegisterSubConn(session, id, sock, keep, join);
    },
    [](unsigned id, int code, const std::string& request, std::string* fault) {
        return manager()->SetConnOperation(id, code, request, fault);
    },
    [](unsigned id) { return manager()->GetLinkSession(id); },
    [](unsigned id, const std::string& address, int port) { manager()->PushRegSubConn(id, address, port); },
    [](std::string* modes) { return getCompressSupportModes(modes); },
    [](int state, int format) { return getTalkState(state, format); },
    [](const conn* c, unsigned session) { return f6SessionAllowed(c, session); },
    []() { return CNetWorkService::instance()->supportSSL(); },
    [](int session, int code, const std::string& text) { return manager()->SetSessionOperation(session, code, text); },
};

std::atomic<const DynamicLinkCalls*> g_calls{nullptr};

const DynamicLinkCalls& calls()
{
    return dynamicLinkCalls();
}

int sessionOf(const conn* c)
{
    return linkSessionOf(c);
}

// Links of other sessions are not the requester's to drive or remove.
bool ownLink(F4Request& request, unsigned id)
{
    conn* c = request.operation.connection();
    if (c == nullptr || !c->loggedIn || calls().linkSession(id) != sessionOf(c)) {
        DVRIP_WARN("%s:%d connection id %u is not of this session\n", __FILE__, __LINE__, id);
        return false;
    }
    return true;
}

// The "IPAddress" of the default interface of "Network"; false without the
// configuration manager or the table.
bool defaultAddress(const char* operation, std::string& address)
{
    CConfigAccess config(operation);
    if (!config)
        return false;
    Json::Value network;
    if (!config.read("Network", network) || network.isNull())
        return false;
    const std::string name = Utils::jsonGetString(network, "DefaultInterface");
    address = Utils::jsonGetString(Utils::jsonMember(network, name), "IPAddress");
    return true;
}

char* formatText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* formatText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

int linkSessionOf(const conn* c)
{
    return c != nullptr ? static_cast<int>(c->ulConnSequenceFlag) : 0;
}

const DynamicLinkCalls& dynamicLinkCalls()
{
    const DynamicLinkCalls* test = g_calls.load();
    return test != nullptr ? *test : kRealCalls;
}

void setDynamicLinkCallsForTest(const DynamicLinkCalls* calls)
{
    g_calls.store(calls);
}

int onAckSubChannel(F4Request& request)
{
    conn* c = request.operation.connection();
    const std::string sessionText = f4Value(request.whole, "SessionID:");
    const std::string idText = f4Value(request.whole, "ConnectionID:");
    if (c == nullptr)
        return 1;
    if (sessionText.empty() || idText.empty()) {
        DVRIP_ERROR("register sub_conn request params are invaild\n");
        connRequestClose(c);
        return 1;
    }
    const int session = std::atoi(sessionText.c_str());
    const int id = std::atoi(idText.c_str());
    int result = 1;
    // Only a fresh connection from the address that logged the session in
    // joins it; the manager checks the link's own session and peer too.
    const bool fresh = c->kind == connKindMain && !c->loggedIn;
    uint64_t join = 0;
    if (fresh && session > 0 && calls().sessionAllowed(c, static_cast<unsigned>(session)) &&
        calls().registerSubConn(session, static_cast<unsigned>(id), c->sock, 1, &join) != 0) {
        result = 0;
        c->kind = connKindDynamicSub;
        c->ulConnSequenceFlag = static_cast<uint32_t>(session);
        c->connId = static_cast<uint32_t>(id);
        c->connJoin = join;
        if (f4Value(request.whole, "Encrypt:") == "1") {
            if (calls().supportSSL()) {
                c->kind = connKindDynamicSubTls;
                NetCoreAwaitTls(c);
            } else {
                DVRIP_ERROR("%s,%d device is not support ssl!!! session = %d, connid = %d\n", __FILE__, __LINE__,
                            session, id);
                connRequestClose(c);
                result = 1;
            }
        }
    } else {
        DVRIP_WARN("%s:%d session_id:%d, conn_id:%d register sub link failed\n", __FILE__, __LINE__, session, id);
        connRequestClose(c);
    }
    char lines[64];
    request.afterName += formatText(lines, sizeof lines, "SessionID:%d\r\nConnectionID:%d\r\n", session, id);
    return result;
}

namespace {

int DyConnOperation(F4Request& request, unsigned id)
{
    const int type = GetDynamicLinkType(request.index);
    if (type == 0 || !ownLink(request, id))
        return 1;
    return calls().setConnOperation(id, type, request.whole, &request.faultText);
}

}  // namespace

int onDynamicLinkItem(F4Request& request)
{
    bool present = false;
    const int id = f4Int(request.whole, "ConnectionID:", &present);
    if (!present)
        return f4Unchanged;
    return DyConnOperation(request, static_cast<unsigned>(id));
}

int onTalkItem(F4Request& request)
{
    // DyTalkStateCheck: a second talk is refused while one runs.
    const int state = CDyOperation::IntValue("State", request.whole);
    const int format = CDyOperation::IntValue("EncodeFormat", request.whole);
    const int channel = CDyOperation::IntValue("Channel", request.whole);
    const int busy = calls().talkState(state, format);
    char text[64];
    request.itemText = formatText(text, sizeof text, "Channel:%d\r\nErrorReason:%d\r\n\r\n", channel, busy);
    if (busy == 1) {
        DVRIP_ERROR("%s::%s:%d Audio talk has begun!\n", __FILE__, "Zolva::DVRIP::CmdsConfigUpdate::OnFunStringProtorol",
                    __LINE__);
        return f4Unchanged;
    }
    return onDynamicLinkItem(request);
}

int onCompressControl(F4Request& request)
{
    if (request.transaction.empty()) {
        DVRIP_ERROR("Playback Compress Control transactionID is empty\n");
        return f4Unchanged;
    }
    bool present = false;
    const int id = f4Int(request.whole, "ConnectionID:", &present);
    if (!present) {
        DVRIP_ERROR("Playback Compress Control connId is empty\n");
        return f4Unchanged;
    }
    // OnPlaybackCompressControl
    bool ready = false;
    if (request.method == "GetParameterNames") {
        std::string modes;
        if (calls().compressModes(&modes)) {
            request.itemText += "SupportMode:" + modes;
            ready = true;
        }
    } else if (request.method == "SetParameterValues") {
        ready = calls().linkSession(static_cast<unsigned>(id)) != -1;
    }
    if (!ready) {
        DVRIP_ERROR("%s::%s:%d Playback Compress Control failed!\n", __FILE__,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnFunStringProtorol", __LINE__);
        return f4Unchanged;
    }
    return DyConnOperation(request, static_cast<unsigned>(id));
}

int onAddSubConn(F4Request& request)
{
    bool present = false;
    const int protocol = f4Int(request.whole, "ConnectProtocol:", &present);
    if (!present)
        return f4Unchanged;
    conn* c = request.operation.connection();
    if (protocol > 2 || c == nullptr) {
        DVRIP_TRACE("CmdsConfigUpdate::DyAddSubConn>>>>error protocol :%d!!!\n", protocol);
        return 1;
    }
    std::string address;
    if (!defaultAddress("Zolva::DVRIP::CmdsConfigUpdate::DyAddSubConn", address))
        return 1;
    unsigned id = 0;
    int port = 0;
    const int session = sessionOf(c);
    // A link that could not be made is a failure, not id 0.
    if (calls().addConnection(protocol, &id, &port, address.c_str(), &session) != 1 || id == 0) {
        DVRIP_ERROR("%s:%d, AddConnection failed, protocol %d\n", __FILE__, __LINE__, protocol);
        return 1;
    }
    if (protocol != 2) {
        address = "0.0.0.0";
        if (c->clientType == 9)
            port = 0;
    }
    if (protocol == 2) {
        CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::DyAddSubConn");
        Json::Value dvrip;
        if (!config || !config.read("DVRIP", dvrip) || dvrip.isNull()) {
            DVRIP_ERROR("%s:%d,get DVRIP cfg is failed!\n", __FILE__, __LINE__);
            calls().deleteConnection(id);
            return 1;
        }
        address = Utils::jsonGetString(dvrip, "MCASTAddress");
    } else if (protocol == 1) {
        if (calls().registerSubConn(session, id, reinterpret_cast<NetFramework::CSock*>(c->dgram), 0, nullptr) == 0) {
            DVRIP_ERROR("%s:%d, RegisterSubConn is failed!\n", __FILE__, __LINE__);
            calls().deleteConnection(id);
            return 1;
        }
    }
    if (c->clientFlag != 0 && protocol == 0) {
        address = "0.0.0.0";
        port = 0;
    }
    char text[128];
    request.itemText =
        formatText(text, sizeof text, "IP:%s\r\nPort:%d\r\nConnectionID:%d\r\n", address.c_str(), port,
                   static_cast<int>(id));
    return 0;
}

int onDeleteSubConn(F4Request& request)
{
    bool present = false;
    const int id = f4Int(request.whole, "ConnectionID:", &present);
    if (!present)
        return f4Unchanged;
    char text[64];
    request.itemText = formatText(text, sizeof text, "ConnectionID:%d\r\n", id);
    // An unknown id answers "OK" as before; another session's link stays.
    if (calls().linkSession(static_cast<unsigned>(id)) == -1)
        return 0;
    if (!ownLink(request, static_cast<unsigned>(id)))
        return 1;
    calls().deleteConnection(static_cast<unsigned>(id));
    return 0;
}

int onRegSubLink(F4Request& request)
{
    conn* c = request.operation.connection();
    const int use = CDyOperation::IntValue("Use", request.whole);
    const int port = CDyOperation::IntValue("Port", request.whole);
    // The client's address is echoed; longer than any address text, it is cut.
    std::string address = CDyOperation::GetValue("IP", request.whole).substr(0, 255);
    std::string local;
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (c != nullptr && c->sock != nullptr && c->sock->IsValid() &&
        ::getsockname(c->sock->GetHandle(), reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
        own.sin_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &own.sin_addr, text, sizeof text);
        local = text;
    } else {
        if (!defaultAddress("Zolva::DVRIP::CmdsConfigUpdate::DyRegSubLink", local))
            return 1;
        local = local.substr(0, 15);
        DVRIP_WARN("%s::%s:%d DyRegSubLink::getsockname failed!!!!\n", __FILE__,
                   "Zolva::DVRIP::CmdsConfigUpdate::DyRegSubLink", __LINE__);
    }
    unsigned id = 0;
    int result = 0;
    if (use == 3 && !address.empty()) {
        int linkPort = 0;
        const int session = sessionOf(c);
        if (calls().addConnection(0, &id, &linkPort, local.c_str(), &session) == 1 && id != 0) {
            calls().pushRegSubConn(id, address.substr(0, 31), port);
        } else {
            id = 0;
            result = 1;
        }
    }
    char text[1024];
    request.itemText = formatText(text, sizeof text, "IP:%s\r\nPort:%d\r\nConnectID:%u\r\nUse:%d\r\n\r\n",
                                  address.c_str(), port, id, use);
    DVRIP_TRACE("CmdsConfigUpdate::DyRegSubLink: \n%s\n%s\n", request.whole.c_str(), request.itemText.c_str());
    return result;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
