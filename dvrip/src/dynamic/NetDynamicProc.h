// CNetDynamicProc: the processor of one dynamic link. It knows the link's
// protocol, tells the client which port to use, holds the link's socket
// (its own for TCP and multicast links, the server's datagram socket for
// UDP links), owns the link's operation object and passes it operation
// requests, keep-alives and transmit requests; it reports whether the
// link's operation is still alive and calls the link's exception callback
// with the link's id when it is destroyed.
//
// Made, called and deleted by the dynamic link manager under its lock.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/RecursiveMutex.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace NetFramework {
class CSock;
}

namespace DVRIP {

class CDyOperation;

class CNetDynamicProc {
public:
    enum Protocol { protoTcp = 0, protoUdp = 1, protoMulticast = 2 };
    typedef Infra::TFunction1<void, unsigned int> ExceptionProc;

    CNetDynamicProc();
    ~CNetDynamicProc();
    CNetDynamicProc(const CNetDynamicProc&) = delete;
    CNetDynamicProc& operator=(const CNetDynamicProc&) = delete;

    int init(int protocol, int* port);
    int getPort(int protocol);
    void setConnId(unsigned int id) { m_connId = id; }
    unsigned int connId() const { return m_connId; }
    // The login session of the link (its main connection is found by it).
    void setSession(int session) { m_session = session; }
    int protocol() const { return m_protocol; }

    void attachSock(NetFramework::CSock* sock);
    NetFramework::CSock* getSock();
    // The socket's handle, -1 without a valid socket.
    int sockHandle();
    bool doOperation(int code, const std::string& request, std::string* fault);
    bool isAlive();
    void onKeepAlive();
    void initTransmit();
    int transmit(const uint8_t header[32], const Json::Value& body, const Memory::CPacket* data, int* queued);
    bool attach_exception(const ExceptionProc& proc);
    int closeSock();

    int currentCode() const { return m_code; }
    CDyOperation* operation() const { return m_operation.get(); }

    // The port of each kind of link, from the configuration.
    static int getTcpPort();
    static int getUdpPort();
    // The outer port of the enabled "PrivService" mapping of that protocol
    // ("TCP", "UDP") in "UPnP", else 0.
    static int getUPnPOuterPort(const char* protocol);
    // The shared datagram handle of multicast links; -1 until one is made
    // (or when it cannot be made).
    static int multicastHandle();

private:
    int getMcastPort();

    int m_protocol = protoTcp;
    std::unique_ptr<CDyOperation> m_operation;
    Infra::CRecursiveMutex m_lock;
    int m_code = 0;
    Infra::CMutex m_signalLock;
    ExceptionProc m_exception;
    unsigned int m_connId = 0;
    NetFramework::CSock* m_sock = nullptr;
    int m_session = -1;
};

}  // namespace DVRIP
}  // namespace Zolva
