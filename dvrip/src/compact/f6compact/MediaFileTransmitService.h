// CMediaFileTransmit: the "mediaFileReader." methods of command 0xF6,
// answered in the DVRIP layer instead of the JSON-RPC server. Clients
// create a reader, ask where to fetch its data ("attach": the DVRIP port
// and a token), bind the data to a second connection ("auth"), start and
// stop reading, and destroy the reader; the data arrive as
// "client.notifyMediaFileReaderStream" messages on the bound connection.
// Readers live in the process-wide registry; a session reaches only the
// readers it created.
//
// One per DVRIP connection, made by its 0xF6 handler and deleted with it.
// Requests run on the DVRIP service thread; the data procedure runs on the
// reader's thread and reads only the atomic members. The service holds a
// reference to the reader it is bound to and detaches from it when it is
// rebound or destroyed, waiting for a data call in progress, so no reader
// calls into a deleted service. The connection is not owned and outlives
// the service.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/local/IMediaFileReader.h"
#include "dvrip/src/compact/f6compact/MethodGroup.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace DVRIP {

struct conn;

// Name of the "DVRIP" setting that holds the token "attach" hands out.
constexpr const char* kFileReaderAuthSetting = "FileReaderAuthInfo";
constexpr const char* kDefaultFileReaderAuth = "8642097531xqz";

class CMediaFileTransmit : public CMethodGroup {
public:
    explicit CMediaFileTransmit(conn* c);
    ~CMediaFileTransmit() override;
    CMediaFileTransmit(const CMediaFileTransmit&) = delete;
    CMediaFileTransmit& operator=(const CMediaFileTransmit&) = delete;

    // Handles one request of DVRIP request id `requestId` for the
    // connection's session `session` (its sequence id when logged in, else
    // the session the connection was admitted for). A method without an
    // answer leaves `reply` untouched. Always false.
    bool process(uint32_t requestId, uint32_t session, const Json::Value& request, Json::Value& reply);

    // The reader's data as one 0xF6 message on the connection; `result`
    // gets 0 when it was sent or queued, -1 when the connection refused it
    // (over 65536 bytes in all, or a full queue).
    void onData(const Json::Value& progress, const Memory::CPacket& data, int& result);

    // The id of the reader this service was last given ("factory.create")
    // or bound to ("auth"); 0 when none.
    uint32_t object() const { return m_object.load(); }

private:
    typedef Component::TComPtr<Storage::IMediaFileReader> ReaderPtr;

    bool onCreate(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onDestroy(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onAttach(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onDetach(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onAuth(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onStop(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onStartEx(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool onListMethod(const Json::Value& request, const Memory::CPacket&, Json::Value& reply, Memory::CPacket&);
    bool notServed(const Json::Value&, const Memory::CPacket&, Json::Value&, Memory::CPacket&);

    // The reader of the request's "object" when that is a JSON integer
    // naming a reader of the caller's session.
    ReaderPtr readerOfIntegerObject(const Json::Value& request);
    Storage::IMediaFileReader::DataProc dataProc();
    void unbind();

    conn* m_conn;
    // The caller's session of the request being handled.
    uint32_t m_callerSession = 0;
    // What the data messages carry.
    std::atomic<uint32_t> m_object{0};
    std::atomic<uint32_t> m_echoSession{0};
    std::atomic<uint32_t> m_connSession{0};
    std::atomic<uint32_t> m_requestId{0};
    ReaderPtr m_bound;
};

}  // namespace DVRIP
}  // namespace Zolva
