#include "dvrip/src/compact/f6compact/MediaFileTransmitService.h"

#include <cstdint>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "dvrip/src/compact/f6compact/MediaFileReaderRegistry.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kCmdJsonRpc = 0xF6;
// The DVRIP port "attach" names when the device has no configuration.
constexpr int kDefaultTcpPort = 37777;

const char* const kListedMethods[] = {
    "mediaFileReader.factory.create", "mediaFileReader.destroy", "mediaFileReader.attach",
    "mediaFileReader.detach",         "mediaFileReader.stop",    "mediaFileReader.startEx",
};

// Whether a JSON value is an integer (signed or unsigned, not a boolean).
bool isInteger(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

// An object id or session as a client sends it: a number within 32 bits
// unsigned (a boolean as 0 or 1); anything else, a negative or too large
// number included, is 0 and names nothing.
uint32_t idOf(const Json::Value& v)
{
    switch (v.type()) {
    case Json::booleanValue:
        return v.asBool() ? 1 : 0;
    case Json::intValue:
        return v.asInt64() > 0 && v.asInt64() <= UINT32_MAX ? static_cast<uint32_t>(v.asInt64()) : 0;
    case Json::uintValue:
        return v.asUInt64() <= UINT32_MAX ? static_cast<uint32_t>(v.asUInt64()) : 0;
    case Json::realValue:
        return v.asDouble() >= 1 && v.asDouble() <= UINT32_MAX ? static_cast<uint32_t>(v.asDouble()) : 0;
    default:
        return 0;
    }
}

// The reader registry speaks of a reader by id and session at once.
CMediaFileReaderRegistry* registry()
{
    return CMediaFileReaderRegistry::instance();
}

}  // namespace

CMediaFileTransmit::CMediaFileTransmit(conn* c) : m_conn(c)
{
    typedef CMediaFileTransmit S;
    registerMethod("mediaFileReader.factory.create", Handler(&S::onCreate, this));
    registerMethod("mediaFileReader.destroy", Handler(&S::onDestroy, this));
    registerMethod("mediaFileReader.attach", Handler(&S::onAttach, this));
    registerMethod("mediaFileReader.detach", Handler(&S::onDetach, this));
    registerMethod("mediaFileReader.limit", Handler(&S::notServed, this));
    registerMethod("mediaFileReader.auth", Handler(&S::onAuth, this));
    registerMethod("mediaFileReader.setSpeed", Handler(&S::notServed, this));
    registerMethod("mediaFileReader.start", Handler(&S::notServed, this));
    registerMethod("mediaFileReader.stop", Handler(&S::onStop, this));
    registerMethod("mediaFileReader.pause", Handler(&S::notServed, this));
    registerMethod("mediaFileReader.resume", Handler(&S::notServed, this));
    registerMethod("mediaFileReader.startEx", Handler(&S::onStartEx, this));
    registerMethod("mediaFileReader.listMethod", Handler(&S::onListMethod, this));
}

CMediaFileTransmit::~CMediaFileTransmit()
{
    clearMethods();
    // Even a reader that "destroy" took out of the registry may still run:
    // it must not call this service again.
    unbind();
}

Storage::IMediaFileReader::DataProc CMediaFileTransmit::dataProc()
{
    return Storage::IMediaFileReader::DataProc(&CMediaFileTransmit::onData, this);
}

void CMediaFileTransmit::unbind()
{
    if (m_bound) {
        m_bound->detachProc(dataProc(), 1);
        m_bound = ReaderPtr();
    }
}

bool CMediaFileTransmit::process(uint32_t requestId, uint32_t session, const Json::Value& request,
                                 Json::Value& reply)
{
    m_requestId.store(requestId);
    m_callerSession = session;
    m_connSession.store(session);
    if (m_echoSession.load() == 0)
        m_echoSession.store(idOf(Utils::jsonMember(request, "session")));
    Memory::CPacket replyData;
    dispatch(request, Memory::CPacket(), reply, replyData);
    return false;
}

CMediaFileTransmit::ReaderPtr CMediaFileTransmit::readerOfIntegerObject(const Json::Value& request)
{
    const Json::Value& object = Utils::jsonMember(request, "object");
    if (!isInteger(object))
        return ReaderPtr();
    return registry()->find(idOf(object), m_callerSession);
}

bool CMediaFileTransmit::onCreate(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                  Memory::CPacket&)
{
    uint32_t id = registry()->create(m_callerSession);
    m_object.store(id);
    reply["id"] = Utils::jsonMember(request, "id");
    reply["result"] = Json::UInt(id);
    reply["params"] = Json::Value();
    return true;
}

bool CMediaFileTransmit::onDestroy(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                   Memory::CPacket&)
{
    uint32_t id = idOf(Utils::jsonMember(request, "object"));
    reply["id"] = Utils::jsonMember(request, "id");
    reply["params"] = Json::Value();
    reply["result"] = id != 0 && registry()->destroy(id, m_callerSession);
    return true;
}

bool CMediaFileTransmit::onAttach(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                  Memory::CPacket&)
{
    reply["id"] = Utils::jsonMember(request, "id");
    reply["params"] = Json::Value();
    reply["result"] = false;
    const Json::Value& object = Utils::jsonMember(request, "object");
    if (!Utils::jsonIsIntegral(object) || !registry()->find(idOf(object), m_callerSession))
        return true;
    const Json::Value& params = Utils::jsonMember(request, "params");
    if (!Utils::jsonHasMember(params, "connFlag") || !Utils::jsonToBool(Utils::jsonMember(params, "connFlag"))) {
        DVRIP_ERROR("CMediaFileTransmit::attach params format error \n");
        return true;
    }
    int port = kDefaultTcpPort;
    Json::Value dvrip;
    if (Component::TComPtr<Manager::IConfigManager> config = compactConfigManager()) {
        config->getConfig("DVRIP", dvrip);
        port = Utils::jsonToInt(Utils::jsonMember(dvrip, "TCPPort"));
    }
    Json::Value& out = reply["params"];
    out["port"] = port;
    out["authInfo"] = dvripTextSetting(dvrip, kFileReaderAuthSetting, kDefaultFileReaderAuth);
    reply["result"] = true;
    return true;
}

bool CMediaFileTransmit::onDetach(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                  Memory::CPacket&)
{
    reply["id"] = Utils::jsonMember(request, "id");
    ReaderPtr reader = readerOfIntegerObject(request);
    reply["result"] = reader && reader->detach(Storage::IMediaFileReader::DataProc(), 1);
    return true;
}

bool CMediaFileTransmit::onAuth(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                Memory::CPacket&)
{
    reply["id"] = Utils::jsonMember(request, "id");
    reply["session"] = Utils::jsonMember(request, "session");
    reply["params"] = Json::Value();
    uint32_t id = idOf(Utils::jsonMember(request, "object"));
    ReaderPtr reader = registry()->find(id, m_callerSession);
    if (!reader) {
        reply["result"] = false;
        return true;
    }
    // One reader at a time feeds this connection.
    unbind();
    m_bound = reader;
    m_object.store(id);
    reply["result"] = reader->attachProc(dataProc());
    return true;
}

bool CMediaFileTransmit::onStop(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                Memory::CPacket&)
{
    reply["id"] = Utils::jsonMember(request, "id");
    reply["params"] = Json::Value();
    ReaderPtr reader = readerOfIntegerObject(request);
    reply["result"] = reader && reader->stop();
    return true;
}

bool CMediaFileTransmit::onStartEx(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                   Memory::CPacket&)
{
    reply["id"] = Utils::jsonMember(request, "id");
    reply["params"] = Json::Value();
    ReaderPtr reader = readerOfIntegerObject(request);
    const Json::Value& params = Utils::jsonMember(request, "params");
    reply["result"] =
        reader && reader->startEx(Utils::jsonMember(params, "filePaths"), Utils::jsonMember(params, "options"));
    return true;
}

bool CMediaFileTransmit::onListMethod(const Json::Value& request, const Memory::CPacket&, Json::Value& reply,
                                      Memory::CPacket&)
{
    reply["id"] = Utils::jsonMember(request, "id");
    Json::Value& methods = reply["params"]["method"];
    methods = Json::Value(Json::arrayValue);
    for (const char* name : kListedMethods)
        methods.append(name);
    reply["result"] = true;
    return true;
}

bool CMediaFileTransmit::notServed(const Json::Value&, const Memory::CPacket&, Json::Value&, Memory::CPacket&)
{
    return false;
}

void CMediaFileTransmit::onData(const Json::Value& progress, const Memory::CPacket& data, int& result)
{
    Json::Value message;
    message["object"] = Json::UInt(m_object.load());
    message["method"] = "client.notifyMediaFileReaderStream";
    message["params"]["process"] = progress;
    message["session"] = Json::UInt(m_echoSession.load());
    const std::string text = Utils::jsonWriteCompact(message);
    const uint64_t dataLength = data.valid() ? data.size() : 0;
    const uint64_t total = text.size() + dataLength;
    // Larger messages are refused by the send chain anyway; the header's
    // lengths must not wrap on the way.
    if (m_conn == nullptr || total > UINT32_MAX) {
        result = -1;
        return;
    }
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kCmdJsonRpc;
    header[kHdrVer] = dvripVersionByte();
    writeLE32(header + kHdrExtLen, static_cast<uint32_t>(total));
    writeLE32(header + 8, m_requestId.load());
    writeLE32(header + 16, static_cast<uint32_t>(text.size()));
    writeLE32(header + 20, static_cast<uint32_t>(dataLength));
    writeLE32(header + 24, m_connSession.load());

    tagMsgHdr head;
    head.data = header;
    head.len = kDvripHeaderSize;
    head.cmd = kCmdJsonRpc;
    tagMsgHdr json;
    json.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    json.len = static_cast<uint32_t>(text.size());
    json.cmd = kCmdJsonRpc;
    head.next = &json;
    tagMsgHdr body;
    if (dataLength > 0) {
        body.data = data.getBuffer();
        body.len = static_cast<uint32_t>(dataLength);
        body.packet = data;
        body.cmd = kCmdJsonRpc;
        json.next = &body;
    }
    // Data on the way keep the connection from being taken for idle.
    m_conn->activity.store(1);
    result = DvrNetSendChain(m_conn, &head) == 0 ? 0 : -1;
}

}  // namespace DVRIP
}  // namespace Zolva
