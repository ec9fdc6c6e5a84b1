// CDevVideoEncodeService: the JSON-RPC service "devVideoEncode" of the group
// "media". One object per session; it holds the encoders the session's
// client made ("factory.instance"), each named by ".params.this" or the
// request's "object", and the stream port made beside each of them.
//
// Streams: "start" on a control session opens an encoder's port and, with
// "connFlag", parks the port for a second connection; "auth" on that second
// (data) session takes the parked port and binds the session to it, after
// which the port pushes its data there as messages of request id 0 under
// the control session's id. The ports and the parked bindings are shared by
// all sessions (keyed by the encoder's object id, unique in the process);
// a session's end stops what it started or bound and takes its encoders'
// entries out of both.
//
// Handlers run on the session's RPC worker threads, several at a time; the
// port's data calls on its own thread, through the service's gate.
#pragma once

#include <atomic>
#include <string>

#include "app/local/IDevVideoEnc.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/media/IVideoStreamPort.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CDevVideoEncodeService
    : public RPCServer::TRpcService<CDevVideoEncodeService, IDevVideoEnc, RPCServer::Binding::object> {
public:
    typedef Component::TComPtr<Stream::IVideoStreamPort> PortPtr;

    CDevVideoEncodeService();
    ~CDevVideoEncodeService() override;

    void factoryInstance(Call& c);
    void destroy(Call& c);
    // Rows whose operation yields one value, answered as "params".<Key>
    // when it succeeds.
    template <class T, bool (IDevVideoEnc::*Op)(T&), const char* Key>
    void value(Call& c);
    void getChipsLadenBitrate(Call& c);
    void setTemporaryFormat(Call& c);
    void start(Call& c);
    void stop(Call& c);

    // "devVideoEncode.auth": outside the method table, answered also before
    // login and without an "id"; no reply once bound.
    int auth(const Json::Value& request, const Memory::CPacket& requestData, Json::Value& response,
             Memory::CPacket& responseData);

    void onStreamPortData(const uint8_t* data, int length, Memory::CPacket* extra, int& result);

private:
    // Serialises "auth" (one binding per data session).
    Infra::CMutex m_bindLock;
    // m_authInfo and m_port.
    Infra::CMutex m_streamLock;
    std::string m_authInfo;
    PortPtr m_port;
    // The session the port knows this service by: the control session's
    // own, or the one a data session was bound for. Read by the data calls.
    std::atomic<int> m_session_id{0};
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
