// CRPCUniformStream: the transport under every JSON-RPC session and client
// proxy. It carries whole messages (JSON value plus optional binary part)
// over a TCP socket, framed in "ZVIP" fragments and written through a
// stream sender, or over an in-process link to a server session, where
// messages pass as objects.
//
// Owns its socket and sender (not the owner it reports to). Reactor threads
// call the callbacks; Send may come from any thread. One lock serialises
// everything; the receiver is called with it released, so a receiver may
// Send on the same stream.
#pragma once

#include <cstdint>
#include <string>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"
#include "infra/memory/SharedPtr.h"
#include "netframework/NetHandler.h"
#include "rpcframework/common/MessageNode.h"
#include "rpcframework/common/RPCPacket.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetFramework {
class CSockAddr;
class CSockStream;
class CStreamSender;
}

namespace RPCFramework {

class CRPCSession;

class CRPCUniformStream : public NetFramework::CNetHandler {
public:
    enum State { stateInit = 0, stateReady = 1, stateClosed = 2 };

    typedef Infra::TFunction1<void, MessageNodePtr> Receiver;

    // `description` ("Server" or "Client") appears in every log line.
    explicit CRPCUniformStream(const char* description);

    // Adopts a connected socket; bytes already read from it are processed
    // before anything else. 0, or -1 (nothing changed) for an owner id of 0
    // or above, a null socket or bytes with a length of 0 or less.
    int Attach(int ownerId, NetFramework::CSockStream* sock, const char* bytes, int length);
    // Starts a TCP connect to `address`, or with a null address links to an
    // in-process server session. 0 or -1.
    int Connect(int ownerId, const NetFramework::CSockAddr* address);
    // Gives the socket back to the caller (who deletes it); null when none.
    NetFramework::CSockStream* DetachStream();

    // Server side: at the end of the peer's input the stream stops reading
    // but keeps the socket for the replies still to come, and tells its
    // owner with MSG_RPCPROXY_INPUT_ENDED; the owner closes it. Without
    // this the end of input closes the stream at once.
    void SetAnswerAfterInputEnd(bool on);
    // Messages announcing more than `bytes` (JSON text and binary part
    // together) close the connection; 0 leaves only the framing's caps.
    void SetMessageLimit(uint64_t bytes);
    // How long the oldest message has been partly received, in
    // milliseconds; 0 when none is.
    uint64_t PartialMessageAgeMs();

    bool AttachProc(const Receiver& proc);
    // Waits while another thread is inside the receiver.
    bool DetachProc(const Receiver& proc);

    // Sends one message: 0, -1 when the stream is not ready or the message is
    // null, -2 when it cannot be queued (ten messages wait already).
    int Send(const Json::Value& message, const Memory::CPacket* binary);
    // Sends a message whose JSON text is already in `text`; only "id" and
    // "session" are read from `message`. Network links only.
    int Send(const Json::Value& message, const Memory::CPacket* text, const Memory::CPacket* binary);

    char* GetLocalIp(char* buffer, unsigned size);
    char* GetRemoteIp(char* buffer, unsigned size);
    bool IsLocalConnection();
    void GetState(Json::Value& out);
    int GetStateValue();

    int handle_input(int fd) override;
    int handle_output(int fd) override;
    int handle_output_timeout(int fd) override;
    int handle_exception(int fd) override;
    int handle_message(int from_id, int msg, int attach) override;
    int handle_close(NetFramework::CNetHandler* handler) override;

private:
    ~CRPCUniformStream() override;

    int dealBuffer(const char* bytes, int length);
    int parseData(uint32_t length);
    void handle_recv_stream();
    void deal_data_arrive();
    void send_pending();
    void close_stream();
    void deal_inproc_message();
    void deliver_inproc(bool all);
    void emit(const MessageNodePtr& node);
    void releaseSocket();
    // After bytes went through the reassembly: when a partial message
    // began (stream lock held).
    void notePartial();
    // The peer's input has ended (stream lock held).
    void input_ended();

    int m_state = stateInit;
    int m_ownerId = 0;
    NetFramework::CSockStream* m_stream = nullptr;
    NetFramework::CStreamSender* m_sender = nullptr;
    Infra::CMutex m_mutex;
    // Serialises in-process deliveries with the close of the link.
    Infra::CMutex m_deliverMutex;
    CRPCSplitPacket m_split;
    CRPCRebuiltPacket m_rebuilt;
    bool m_sendBlocked = false;
    bool m_answerAfterInputEnd = false;
    bool m_inputEnded = false;
    uint64_t m_partialSinceMs = 0;
    Infra::TSignal1<MessageNodePtr> m_receivers;
    Memory::TSharedPtr<CRPCSession> m_rpcSession;
    std::string m_description;
};

} // namespace RPCFramework
} // namespace Zolva
