// CGlobalService: the service "global" of every session: the two-step
// login against the component client, logout, keep-alive with an idle timer
// that closes silent sessions, the device clock and its method list.
//
// One object per session. Handlers run on worker threads (the login is
// serialised); the keep-alive timer runs on a reactor thread. The object is
// a reactor handler only for its timer and is deleted by the reactor after
// Close.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "netframework/NetHandler.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace Component {
class IClient;
struct ServerInfo;
}

namespace RPCFramework {

class CGlobalService : public CRPCServiceBase, public NetFramework::CNetHandler {
public:
    enum { DEFAULT_KEEPALIVE_INTERVAL = 120 };

    CGlobalService();

    // Registers the methods of a logged-in session.
    int Init(const Json::Value& authority) override;
    // Stops the keep-alive timer and closes the handler; the reactor
    // deletes the object.
    void Close() override;
    int64_t handle_timeout(int id) override;
    int handle_close(NetFramework::CNetHandler* handler) override;

    int login(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
              Memory::CPacket& responseExt);
    int logout(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
               Memory::CPacket& responseExt);
    int keepAlive(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
                  Memory::CPacket& responseExt);
    int setCurrentTime(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
                       Memory::CPacket& responseExt);
    int getCurrentTime(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
                       Memory::CPacket& responseExt);
    int listMethod(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
                   Memory::CPacket& responseExt);

    // The keep-alive period in seconds.
    int GetKeepAliveInterval() const { return m_keepAliveInterval.load(); }

private:
    ~CGlobalService() override;
    int finishLogin(Json::Value& response);
    // (Re)starts the keep-alive timer with the current interval.
    void restartTimer();
    // The clock methods' client: the login's, or a new local one for a
    // service without session.
    Component::TComPtr<Component::IClient> clockClient();

    Infra::CMutex m_loginMutex;  // the login state and the client
    int32_t m_loginStep = 0;
    Infra::CMutex m_timerMutex;  // replacing the timer
    std::atomic<int32_t> m_keepAliveTimerId{0};
    std::atomic<int32_t> m_missedKeepAlive{0};
    std::atomic<int32_t> m_sessionId{-1};
    std::string m_targetClass;
    Component::TComPtr<Component::IClient> m_client;
    std::string m_random;
    std::atomic<int32_t> m_keepAliveInterval{DEFAULT_KEEPALIVE_INTERVAL};
    char m_peerAddress[64] = {};
};

} // namespace RPCFramework
} // namespace Zolva
