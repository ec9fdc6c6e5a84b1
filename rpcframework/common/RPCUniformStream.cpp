#include "rpcframework/common/RPCUniformStream.h"

#include <cstdio>
#include <cstring>

#include <json/value.h>

#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockAddr.h"
#include "netframework/SockAddrStorage.h"
#include "netframework/SockStream.h"
#include "netframework/StreamSender.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCMessages.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/RPCSession.h"

namespace Zolva {
namespace RPCFramework {

namespace {

// Stream-sender messages.
enum { MSG_SENDER_ERROR = 2, MSG_SENDER_SPACE = 4 };

const int64_t kConnectTimeoutUs = 2000000;

} // namespace

CRPCUniformStream::CRPCUniformStream(const char* description)
    : m_receivers(1), m_description(description != nullptr ? description : "")
{
    RPC_TRACE("this:%p,RPCUniformStream create\n", static_cast<void*>(this));
}

CRPCUniformStream::~CRPCUniformStream()
{
    RPC_TRACE("this:%p,RPCUniformStream delete! m_rpcSession: %p\n", static_cast<void*>(this),
              static_cast<void*>(m_rpcSession.get()));
    m_rpcSession.reset();
    releaseSocket();
}

void CRPCUniformStream::releaseSocket()
{
    if (m_sender != nullptr) {
        m_sender->Detach();
        m_sender->Close();
        m_sender = nullptr;
    }
    if (m_stream != nullptr) {
        UnregisterSock(*m_stream);
        delete m_stream;
        m_stream = nullptr;
    }
}

int CRPCUniformStream::Attach(int ownerId, NetFramework::CSockStream* sock, const char* bytes, int length)
{
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, Des:%s, Owner id:%ld, stream:%p, buf:%p, len:%d\n",
                   static_cast<void*>(this), m_description.c_str(), static_cast<long>(ownerId),
                   static_cast<void*>(sock), static_cast<const void*>(bytes), length);
    if (ownerId >= 0 || sock == nullptr || sock->GetType() != NetFramework::CSock::SOCK_KIND_STREAM ||
        (bytes != nullptr && length <= 0)) {
        RPC_ERROR("this:%p,Des:%s, Param error, len:%d\n", static_cast<void*>(this), m_description.c_str(), length);
        return -1;
    }
    {
        Infra::CGuard guard(m_mutex);
        if (m_stream != nullptr || m_sender != nullptr) {
            RPC_ERROR("this:%p,Des:%s, Param error, len:%d\n", static_cast<void*>(this), m_description.c_str(),
                      length);
            return -1;
        }
        NetFramework::CStreamSender* sender = NetFramework::CStreamSender::Create();
        if (sender == nullptr)
            return -1;
        m_ownerId = ownerId;
        m_stream = sock;
        m_sender = sender;
        m_sender->Attach(this, m_stream);
        m_sender->SetNotifyId(GetID());
        m_split.SetMaxPacketNum(ZVIP_MAX_PENDING);
        m_state = stateReady;
    }
    // The bytes handed over may close the stream at once, and the owner may
    // then end it on a reactor thread while this thread is still here: the
    // reactor does not end a handler marked busy.
    SetProcessState(true);
    int result = 0;
    if (bytes != nullptr)
        result = dealBuffer(bytes, length);
    if (result >= 0) {
        Infra::CGuard guard(m_mutex);
        if (m_stream != nullptr)
            RegisterSock(*m_stream, READ_MASK, 0);
    }
    // Nothing of this object is touched after this.
    SetProcessState(false);
    return 0;
}

void CRPCUniformStream::SetAnswerAfterInputEnd(bool on)
{
    Infra::CGuard guard(m_mutex);
    m_answerAfterInputEnd = on;
}

void CRPCUniformStream::SetMessageLimit(uint64_t bytes)
{
    Infra::CGuard guard(m_mutex);
    m_rebuilt.SetMessageLimit(bytes);
}

uint64_t CRPCUniformStream::PartialMessageAgeMs()
{
    Infra::CGuard guard(m_mutex);
    if (m_partialSinceMs == 0)
        return 0;
    const uint64_t now = Infra::CTime::getCurrentMilliSecond();
    return now > m_partialSinceMs ? now - m_partialSinceMs : 1;
}

void CRPCUniformStream::notePartial()
{
    if (!m_rebuilt.InProgress())
        m_partialSinceMs = 0;
    else if (m_partialSinceMs == 0)
        m_partialSinceMs = Infra::CTime::getCurrentMilliSecond();
}

void CRPCUniformStream::input_ended()
{
    if (!m_answerAfterInputEnd || m_state != stateReady || m_stream == nullptr) {
        close_stream();
        return;
    }
    if (m_inputEnded)
        return;
    m_inputEnded = true;
    // Replies still go out on the socket; the owner closes the stream.
    RemoveSock(*m_stream, READ_MASK);
    Notify(m_ownerId, MSG_RPCPROXY_INPUT_ENDED, 0);
}

int CRPCUniformStream::Connect(int ownerId, const NetFramework::CSockAddr* address)
{
    if (ownerId >= 0)
        return -1;
    if (address != nullptr) {
        const int kind = address->GetType();
        if (kind != NetFramework::SOCKADDR_TYPE_IPV4 && kind != NetFramework::SOCKADDR_TYPE_IPV6 &&
            kind != NetFramework::SOCKADDR_TYPE_STORAGE)
            return -1;
        Infra::CGuard guard(m_mutex);
        if (m_stream != nullptr)
            return -1;
        m_ownerId = ownerId;
        NetFramework::CSockStream* sock = new NetFramework::CSockStream;
        if (sock->Connect(*address) < 0) {
            RPC_DEBUG("this:%p,Des:%s, Connected failed.\n", static_cast<void*>(this), m_description.c_str());
            delete sock;
            return -1;
        }
        m_stream = sock;
        m_split.SetMaxPacketNum(ZVIP_MAX_PENDING);
        m_state = stateInit;
        RegisterSock(*m_stream, WRITE_MASK | EXCEPT_MASK, static_cast<int>(kConnectTimeoutUs));
        return 0;
    }
    Memory::TSharedPtr<CRPCSession> session = CRPCServer::CreateInprocSession(GetID());
    if (!session)
        return -1;
    Infra::CGuard guard(m_mutex);
    m_rpcSession = session;
    m_ownerId = ownerId;
    m_split.SetMaxPacketNum(ZVIP_MAX_PENDING);
    m_state = stateReady;
    return 0;
}

NetFramework::CSockStream* CRPCUniformStream::DetachStream()
{
    Infra::CGuard guard(m_mutex);
    if (m_stream == nullptr)
        return nullptr;
    if (m_sender != nullptr) {
        m_sender->Detach();
        m_sender->Close();
        m_sender = nullptr;
    }
    UnregisterSock(*m_stream);
    NetFramework::CSockStream* sock = m_stream;
    m_stream = nullptr;
    m_state = stateInit;
    m_ownerId = 0;
    return sock;
}

bool CRPCUniformStream::AttachProc(const Receiver& proc)
{
    const int r = m_receivers.attach(proc);
    if (r == Infra::SignalBase::errorAttached)
        RPC_WARN("this:%p,Des:%s,This proc has been attached!\n", static_cast<void*>(this), m_description.c_str());
    return r > 0;
}

bool CRPCUniformStream::DetachProc(const Receiver& proc)
{
    // Not under the stream lock: a receiver running on another thread may
    // be sending on this stream, and this waits for it.
    if (m_receivers.detach(proc, true) < 0) {
        RPC_WARN("this:%p,Des:%s,This proc is not be attached!\n", static_cast<void*>(this), m_description.c_str());
        return false;
    }
    return true;
}

int CRPCUniformStream::Send(const Json::Value& message, const Memory::CPacket* binary)
{
    Infra::CGuard guard(m_mutex);
    if (m_state != stateReady || message.isNull()) {
        RPC_WARN("this:%p,Des:%s, Intra error, state: %d, message is %s\n", static_cast<void*>(this),
                 m_description.c_str(), m_state, message.isNull() ? "null" : "valid");
        return -1;
    }
    if (m_rpcSession) {
        MessageNodePtr node(new MessageNode);
        node->message = message;
        if (binary != nullptr)
            node->binary = *binary;
        int result = 0;
        if (!CRPCServer::sendMessage(m_rpcSession, node)) {
            RPC_WARN("this:%p,Des:%s, inproc Send error!\n", static_cast<void*>(this), m_description.c_str());
            result = -1;
        }
        if (rpcTraceOn(rpcTraceMessage))
            RPC_INFO("this: %p, Des:%s, inproc Send:%s\n", static_cast<void*>(this), m_description.c_str(),
                     jsonLogText(message).c_str());
        return result;
    }
    // A message without "id" or "session" goes out with the member null in
    // its text and 0 in the header, as peers of this protocol expect.
    const Json::Value* outgoing = &message;
    Json::Value completed;
    if (message.isObject() && (!message.isMember("id") || !message.isMember("session"))) {
        completed = message;
        if (!completed.isMember("session"))
            completed["session"] = Json::Value();
        if (!completed.isMember("id"))
            completed["id"] = Json::Value();
        outgoing = &completed;
    }
    const int session = Utils::jsonGetInt(*outgoing, "session");
    const int id = Utils::jsonGetInt(*outgoing, "id");
    const int headResult = m_split.Put(session, id);
    if (rpcTraceOn(rpcTraceMessage))
        RPC_INFO("this: %p, Des:%s, Send:%s\n", static_cast<void*>(this), m_description.c_str(),
                 jsonLogText(*outgoing).c_str());
    int textResult = -1;
    if (headResult == 0)
        textResult = m_split.Put(*outgoing);
    int binaryResult = 0;
    if (textResult == 0 && binary != nullptr && binary->valid() && binary->size() > 0)
        binaryResult = m_split.Put(*binary);
    if (headResult != 0 || textResult != 0 || binaryResult != 0) {
        RPC_WARN("this:%p,put message retMsg: %d, put pkt retMsg: %d\n", static_cast<void*>(this), headResult,
                 textResult);
        if (headResult == 0)
            m_split.DropLast();
        return -2;
    }
    send_pending();
    return 0;
}

int CRPCUniformStream::Send(const Json::Value& message, const Memory::CPacket* text, const Memory::CPacket* binary)
{
    Infra::CGuard guard(m_mutex);
    if (m_state != stateReady || message.isNull() || m_rpcSession) {
        RPC_WARN("this:%p,Des:%s, Intra error, state: %d, message is %s\n", static_cast<void*>(this),
                 m_description.c_str(), m_state, message.isNull() ? "null" : "valid");
        return -1;
    }
    if (text == nullptr || !text->valid() || text->size() == 0)
        return -1;
    const int session = Utils::jsonGetInt(message, "session");
    const int id = Utils::jsonGetInt(message, "id");
    const int headResult = m_split.Put(session, id);
    int textResult = -1;
    int binaryResult = 0;
    if (headResult == 0)
        textResult = m_split.Put(reinterpret_cast<const char*>(text->getBuffer()), text->size());
    if (textResult == 0 && binary != nullptr && binary->valid() && binary->size() > 0)
        binaryResult = m_split.Put(*binary);
    if (headResult != 0 || textResult != 0 || binaryResult != 0) {
        RPC_WARN("this:%p,put message ret: %d, HeadPkt ret: %d, Pkt ret: %d\n", static_cast<void*>(this), textResult,
                 headResult, binaryResult);
        if (headResult == 0)
            m_split.DropLast();
        return -2;
    }
    send_pending();
    return 0;
}

void CRPCUniformStream::send_pending()
{
    if (m_sender == nullptr)
        return;
    if (m_sendBlocked) {
        const uint8_t* packet = m_split.GetPacket();
        const uint32_t length = m_split.GetPacketLen();
        if (packet == nullptr)
            return;
        if (m_sender->Put(reinterpret_cast<const char*>(packet), length) != 0) {
            m_sender->WaitSpace(GetID(), static_cast<int32_t>(length));
            return;
        }
        m_sendBlocked = false;
    }
    while (const uint8_t* packet = m_split.GetNextPacket()) {
        const uint32_t length = m_split.GetPacketLen();
        if (m_sender->Put(reinterpret_cast<const char*>(packet), length) != 0) {
            m_sendBlocked = true;
            m_sender->WaitSpace(GetID(), static_cast<int32_t>(length));
            return;
        }
    }
}

int CRPCUniformStream::handle_input(int fd)
{
    Infra::CGuard guard(m_mutex);
    if (m_stream == nullptr || fd != m_stream->GetHandle())
        return 0;
    for (;;) {
        uint8_t* buffer = m_rebuilt.GetBuffer();
        const int size = static_cast<int>(m_rebuilt.GetBufferLen());
        if (buffer == nullptr) {
            RPC_ERROR("this:%p,Des:%s,Recv buf is null or buflen no larger than 0!\n", static_cast<void*>(this),
                      m_description.c_str());
            close_stream();
            break;
        }
        const int received = m_stream->Recv(reinterpret_cast<char*>(buffer), size);
        // Only the size: raw received bytes may carry a password.
        RPC_TRACE_INFO(rpcTraceMessage, "this: %p, Des:%s,Recv:%d, fd:%d\n", static_cast<void*>(this),
                       m_description.c_str(), received, fd);
        if (received < 0) {
            RPC_DEBUG("this:%p,Des:%s, Sock Recv null.\n", static_cast<void*>(this), m_description.c_str());
            // What arrived complete before the end is still answered.
            handle_recv_stream();
            input_ended();
            return 0;
        }
        if (received < size) {
            parseData(static_cast<uint32_t>(received));
            break;
        }
        if (parseData(static_cast<uint32_t>(received)) != 0) {
            RPC_WARN("this:%p,parseData error!\n", static_cast<void*>(this));
            break;
        }
    }
    notePartial();
    handle_recv_stream();
    return 0;
}

int CRPCUniformStream::dealBuffer(const char* bytes, int length)
{
    Infra::CGuard guard(m_mutex);
    uint8_t* buffer = m_rebuilt.GetBuffer();
    if (buffer == nullptr) {
        RPC_ERROR("this:%p,Des:%s,Recv Buf ptr is null!\n", static_cast<void*>(this), m_description.c_str());
        return -1;
    }
    int result = 0;
    int offset = 0;
    while (offset < length) {
        const int piece = std::min<int>(length - offset, static_cast<int>(m_rebuilt.GetBufferLen()));
        std::memcpy(buffer, bytes + offset, static_cast<size_t>(piece));
        offset += piece;
        result = parseData(static_cast<uint32_t>(piece));
        if (result != 0)
            break;
        notePartial();
        handle_recv_stream();
    }
    return result;
}

int CRPCUniformStream::parseData(uint32_t length)
{
    const int result = m_rebuilt.SetValidDataLen(length);
    if (result < 0) {
        RPC_WARN("this:%p,Des:%s,SetValidDataLen error!\n", static_cast<void*>(this), m_description.c_str());
        close_stream();
        return -1;
    }
    if (result == 0) {
        RPC_WARN("this:%p,Des:%s,Magic error!\n", static_cast<void*>(this), m_description.c_str());
        deal_data_arrive();
        close_stream();
        return -1;
    }
    return 0;
}

void CRPCUniformStream::deal_data_arrive()
{
    RPC_ERROR("this:%p,Des:%s,Illegal data arrive, operation not supported now!\n", static_cast<void*>(this),
              m_description.c_str());
    m_rebuilt.Reset();
    Notify(m_ownerId, MSG_RPCPROXY_DATA_ARRIVE, 0);
}

void CRPCUniformStream::emit(const MessageNodePtr& node)
{
    // The receiver runs without the stream lock, so that it may send.
    m_mutex.leave();
    m_receivers(node);
    m_mutex.enter();
}

void CRPCUniformStream::handle_recv_stream()
{
    char* text = nullptr;
    Memory::CPacket binary;
    while (m_rebuilt.GetMessage(text, binary) == 0) {
        if (m_state != stateReady) {
            delete[] text;
            continue;
        }
        MessageNodePtr node(new MessageNode);
        node->binary = binary;
        JsonTextReader reader;
        const bool parsed = reader.parse(text, text + std::strlen(text), node->message);
        delete[] text;
        text = nullptr;
        if (!parsed) {
            // This message is lost; the complete ones behind it still go.
            RPC_WARN("this:%p,Des:%s,wrapper.parse(buf, buf + strllen(buf), message) ERROR!\n",
                     static_cast<void*>(this), m_description.c_str());
            continue;
        }
        emit(node);
    }
}

void CRPCUniformStream::close_stream()
{
    releaseSocket();
    if (m_state != stateClosed) {
        m_state = stateClosed;
        Notify(m_ownerId, MSG_RPCPROXY_CLOSED, 0);
    }
}

void CRPCUniformStream::deal_inproc_message()
{
    deliver_inproc(false);
}

// Entered and left holding the stream mutex. Taking a message from the
// session and handing it to the receiver is one step under the delivery
// mutex, so a close waits for a delivery in progress instead of
// overtaking it.
void CRPCUniformStream::deliver_inproc(bool all)
{
    Memory::TSharedPtr<CRPCSession> session = m_rpcSession;
    if (!session)
        return;
    m_mutex.leave();
    {
        Infra::CGuard delivery(m_deliverMutex);
        MessageNodePtr node;
        while (session->GetResponse(node)) {
            m_receivers(node);
            if (!all)
                break;
        }
    }
    m_mutex.enter();
}

int CRPCUniformStream::handle_output(int fd)
{
    Infra::CGuard guard(m_mutex);
    if (m_stream == nullptr || fd != m_stream->GetHandle())
        return 0;
    if (m_state == stateInit) {
        const int status = m_stream->GetConnectStatus();
        if (status == 0) {
            RemoveSock(*m_stream, READ_MASK | WRITE_MASK | EXCEPT_MASK);
            if (m_sender == nullptr)
                m_sender = NetFramework::CStreamSender::Create();
            if (m_sender != nullptr) {
                m_sender->Attach(this, m_stream);
                m_sender->SetNotifyId(GetID());
            }
            RegisterSock(*m_stream, READ_MASK, 0);
            Notify(m_ownerId, MSG_RPCPROXY_CONNECTED, 0);
            m_state = stateReady;
            RPC_DEBUG("this:%p,Des:%s, Connected successfully!\n", static_cast<void*>(this), m_description.c_str());
            return -1;
        }
        if (status == -1) {
            RPC_DEBUG("this:%p,Des:%s,Connecting!\n", static_cast<void*>(this), m_description.c_str());
            return 0;
        }
        RPC_WARN("this:%p,Des:%s,Connected failed!\n", static_cast<void*>(this), m_description.c_str());
        close_stream();
        return 0;
    }
    if (m_state == stateReady && m_sender != nullptr)
        m_sender->handle_output(fd);
    return 0;
}

int CRPCUniformStream::handle_output_timeout(int fd)
{
    Infra::CGuard guard(m_mutex);
    RPC_DEBUG("this:%p,Des:%s,Output timeout event, fd: %d\n", static_cast<void*>(this), m_description.c_str(), fd);
    close_stream();
    return -1;
}

int CRPCUniformStream::handle_exception(int fd)
{
    Infra::CGuard guard(m_mutex);
    RPC_DEBUG("this:%p,Des:%s,Exception event, fd:%d!\n", static_cast<void*>(this), m_description.c_str(), fd);
    close_stream();
    return -1;
}

int CRPCUniformStream::handle_message(int, int msg, int)
{
    Infra::CGuard guard(m_mutex);
    switch (msg) {
    case MSG_SENDER_ERROR:
        RPC_WARN("this:%p,Des:%s, Sock error!\n", static_cast<void*>(this), m_description.c_str());
        close_stream();
        break;
    case MSG_SENDER_SPACE:
        send_pending();
        break;
    case MSG_RPCPROXY_CLOSED:
        RPC_DEBUG("this:%p,Des:%s, inproc connect close!\n", static_cast<void*>(this), m_description.c_str());
        // Replies the session queued before it closed (a logout's answer)
        // go first: the reactor may hand their messages over after this one,
        // or be delivering one right now.
        if (m_state == stateReady)
            deliver_inproc(true);
        close_stream();
        break;
    case MSG_RPCPROXY_MESSAGE_ARRIVE:
        deal_inproc_message();
        break;
    default:
        break;
    }
    return 0;
}

int CRPCUniformStream::handle_close(NetFramework::CNetHandler*)
{
    delete this;
    return 0;
}

char* CRPCUniformStream::GetLocalIp(char* buffer, unsigned size)
{
    Infra::CGuard guard(m_mutex);
    NetFramework::CSockAddrStorage address;
    if (m_stream == nullptr || buffer == nullptr || m_stream->GetLocalAddr(address) < 0)
        return nullptr;
    return address.GetIpStr(buffer, size);
}

char* CRPCUniformStream::GetRemoteIp(char* buffer, unsigned size)
{
    Infra::CGuard guard(m_mutex);
    NetFramework::CSockAddrStorage address;
    if (m_stream == nullptr || buffer == nullptr || m_stream->GetRemoteAddr(address) < 0)
        return nullptr;
    return address.GetIpStr(buffer, size);
}

bool CRPCUniformStream::IsLocalConnection()
{
    char text[64] = {};
    if (GetRemoteIp(text, sizeof text) == nullptr)
        return false;
    return std::strstr(text, "127.0.0.1") != nullptr;
}

int CRPCUniformStream::GetStateValue()
{
    Infra::CGuard guard(m_mutex);
    return m_state;
}

void CRPCUniformStream::GetState(Json::Value& out)
{
    char text[32];
    out = Json::Value(Json::objectValue);
    out["Description"] = m_description;
    out["State"] = m_state;
    out["owner_id"] = m_ownerId;
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(this));
    out["this_uniformStream"] = text;
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(m_stream));
    out["SockStream"] = text;
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(m_sender));
    out["StreamSender"] = text;
    if (m_rpcSession)
        m_rpcSession->GetSessionDebugInfo(out["Session"]);
}

} // namespace RPCFramework
} // namespace Zolva
