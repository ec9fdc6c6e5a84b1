#include "rpcserver/media/DevVideoEncodeService.h"

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::objectIdOf;
using RPCServer::Select;

namespace {

constexpr char kId[] = "id";
constexpr char kBitrate[] = "bitrate";
constexpr char kTypes[] = "types";
constexpr char kCount[] = "count";
constexpr char kTitle[] = "title";
constexpr char kFps[] = "fps";
constexpr char kFormat[] = "format";
constexpr char kState[] = "state";
constexpr char kType[] = "type";
constexpr char kCaps[] = "caps";

typedef CDevVideoEncodeService::PortPtr PortPtr;

// Ports by encoder object id, shared by the sessions. Made on first use and
// never destroyed: a session may end while the process winds down.
class CPortTable {
public:
    // Keeps an entry already present.
    void insert(uint32_t id, const PortPtr& port)
    {
        Infra::CGuard guard(m_mutex);
        m_ports.emplace(id, port);
    }
    bool remove(uint32_t id)
    {
        PortPtr dropped;  // released after the lock is left
        Infra::CGuard guard(m_mutex);
        const auto it = m_ports.find(id);
        if (it == m_ports.end())
            return false;
        dropped = it->second;
        m_ports.erase(it);
        return true;
    }
    PortPtr get(uint32_t id)
    {
        Infra::CGuard guard(m_mutex);
        const auto it = m_ports.find(id);
        return it != m_ports.end() ? it->second : PortPtr();
    }

private:
    Infra::CMutex m_mutex;
    std::map<uint32_t, PortPtr> m_ports;
};

// Ports started for a separate data connection, each with the
// authentication texts its starts handed out, until an "auth" that presents
// one of them takes it. Ids are small counters a peer can walk: a wrong
// text must leave the binding to its owner.
class CPendingTable {
public:
    // Keeps an entry already present, adding the text when it is new.
    void park(uint32_t id, const PortPtr& port, const std::string& authInfo)
    {
        Infra::CGuard guard(m_mutex);
        Pending& entry = m_pending.try_emplace(id, Pending{port, {}}).first->second;
        if (entry.port.get() != port.get())
            return;
        for (const std::string& text : entry.texts)
            if (text == authInfo)
                return;
        // Each restart may hand out a new text; the oldest go first.
        if (entry.texts.size() == kTextsKept)
            entry.texts.erase(entry.texts.begin());
        entry.texts.push_back(authInfo);
    }
    bool contains(uint32_t id)
    {
        Infra::CGuard guard(m_mutex);
        return m_pending.count(id) != 0;
    }
    // The port of the entry, taken out, when `authInfo` is one of its
    // texts; else empty and the entry stays.
    PortPtr take(uint32_t id, const std::string& authInfo)
    {
        Infra::CGuard guard(m_mutex);
        const auto it = m_pending.find(id);
        if (it == m_pending.end())
            return PortPtr();
        bool known = false;
        for (const std::string& text : it->second.texts)
            known = sameText(text, authInfo) || known;
        if (!known)
            return PortPtr();
        PortPtr port = it->second.port;
        m_pending.erase(it);
        return port;
    }
    void remove(uint32_t id)
    {
        PortPtr dropped;  // released after the lock is left
        Infra::CGuard guard(m_mutex);
        const auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        dropped = it->second.port;
        m_pending.erase(it);
    }

private:
    static constexpr size_t kTextsKept = 8;

    struct Pending {
        PortPtr port;
        std::vector<std::string> texts;
    };

    // Compares every byte whatever differs first: the time of a refusal
    // tells nothing about the text.
    static bool sameText(const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;
        unsigned char diff = 0;
        for (size_t i = 0; i < a.size(); ++i)
            diff |= static_cast<unsigned char>(a[i] ^ b[i]);
        return diff == 0;
    }

    Infra::CMutex m_mutex;
    std::map<uint32_t, Pending> m_pending;
};

// The port of each encoder object that has one.
CPortTable& streamPorts()
{
    static CPortTable* table = new CPortTable;
    return *table;
}

CPendingTable& pendingBindings()
{
    static CPendingTable* table = new CPendingTable;
    return *table;
}

int streamType(const std::string& name)
{
    static const char* const kNames[] = {"Main", "Extra1", "Extra2", "Extra3", "Snapshot"};
    for (int i = 0; i < 5; ++i)
        if (name == kNames[i])
            return i;
    return 0;  // the main stream
}

// ".params.this", else the request's "object", when it names a pending
// binding; else 0.
uint32_t pendingObject(const Json::Value& request)
{
    const uint32_t thisId = getParam<unsigned int>(request, ".params.this", 0u);
    if (thisId != 0 && pendingBindings().contains(thisId))
        return thisId;
    const uint32_t id = getParam<unsigned int>(request, ".object", 0u);
    if (id != 0 && pendingBindings().contains(id))
        return id;
    return 0;
}

typedef CDevVideoEncodeService S;

const S::Row kMethods[] = {
    {"devVideoEncode.factory.instance", Select::none, &S::factoryInstance},
    {"devVideoEncode.destroy", Select::thisOrObject, &S::destroy},
    {"devVideoEncode.getChipId", Select::thisOrObject, &S::value<int, &IDevVideoEnc::getChipId, kId>},
    {"devVideoEncode.getCLB", Select::thisOrObject,
     &S::value<unsigned int, &IDevVideoEnc::getChipsLadenBitrate, kBitrate>},
    {"devVideoEncode.getCompTypes", Select::thisOrObject, &S::stdFill<&IDevVideoEnc::getCompressionTypes, kTypes>},
    {"devVideoEncode.getCoverCount", Select::thisOrObject, &S::value<int, &IDevVideoEnc::getCoverCount, kCount>},
    {"devVideoEncode.getTitleCount", Select::thisOrObject, &S::value<int, &IDevVideoEnc::getTitleCount, kTitle>},
    {"devVideoEncode.getMaxSnapFps", Select::thisOrObject, &S::value<float, &IDevVideoEnc::getMaxSnapFps, kFps>},
    {"devVideoEncode.getTempFmt", Select::thisOrObject, &S::stdFill<&IDevVideoEnc::getTemporaryFormat, kFormat>},
    {"devVideoEncode.setTempFmt", Select::thisOrObject, &S::setTemporaryFormat},
    {"devVideoEncode.resPreFmt", Select::thisOrObject, &S::stdCall<&IDevVideoEnc::restorePresetFormat>},
    {"devVideoEncode.setIFrame", Select::thisOrObject, &S::stdCall<&IDevVideoEnc::setIFrame>},
    {"devVideoEncode.start", Select::thisOrObject, &S::start},
    {"devVideoEncode.stop", Select::thisOrObject, &S::stop},
    {"devVideoEncode.getState", Select::thisOrObject, &S::value<int, &IDevVideoEnc::getState, kState>},
    {"devVideoEncode.getBitrate", Select::thisOrObject, &S::value<int, &IDevVideoEnc::getBitrate, kBitrate>},
    {"devVideoEncode.getChipType", Select::thisOrObject, &S::value<std::string, &IDevVideoEnc::getChipType, kType>},
    {"devVideoEncode.getCaps", Select::thisOrObject, &S::stdFill<&IDevVideoEnc::getCaps, kCaps>},
    {"devVideoEncode.listMethod", Select::none, &S::stdListMethod},
    {"devVideoEncode.getChipsLadenBitrate", Select::thisOrObject, &S::getChipsLadenBitrate},
    {"devVideoEncode.getCompressionTypes", Select::thisOrObject,
     &S::stdFill<&IDevVideoEnc::getCompressionTypes, kTypes>},
    {"devVideoEncode.getTemporaryFormat", Select::thisOrObject,
     &S::stdFill<&IDevVideoEnc::getTemporaryFormat, kFormat>},
    {"devVideoEncode.setTemporaryFormat", Select::thisOrObject, &S::setTemporaryFormat},
    {"devVideoEncode.restorePresetFormat", Select::thisOrObject, &S::stdCall<&IDevVideoEnc::restorePresetFormat>},
    {"devVideoEncode.isAlive", Select::thisOrObject, &S::stdCall<&IDevVideoEnc::isAlive>},
};

} // namespace

CDevVideoEncodeService::CDevVideoEncodeService() : TRpcService(kMethods)
{
    Infra::printInfo("CDevVideoEncodeService(%p), create.\n", static_cast<void*>(this));
    AddMethod("devVideoEncode.auth", &CDevVideoEncodeService::auth);
}

CDevVideoEncodeService::~CDevVideoEncodeService()
{
    PortPtr bound;
    std::string authInfo;
    {
        Infra::CGuard guard(m_streamLock);
        bound = m_port;
        authInfo = m_authInfo;
    }
    const int session = m_session_id.load();
    // The authentication text is the binding's secret: the line tells only
    // whether there is one.
    Infra::printInfo("CDevVideoEncodeService(%p), destroy, m_authInfo:%s, m_session_id:%d.\n",
                     static_cast<void*>(this), authInfo.empty() ? "(null)" : "(set)", session);
    if (bound) {
        Infra::printInfo("CDevVideoEncodeService(%p), destroy, stopSub.\n", static_cast<void*>(this));
        // A port that did not end the binding is reported and keeps the
        // gate's state: a late unit meets a closed gate, not freed memory.
        gated(&CDevVideoEncodeService::onStreamPortData)
            .takeBack([&](const auto&) { return bound->stopSub(authInfo.c_str()); }, "devVideoEncode");
    }
    // A data call the port began before stopSub may still run: wait for it.
    gate().close();
    for (size_t i = 0; i < objects().size(); ++i) {
        const uint32_t id = objectIdOf(objects().at(i));
        if (session != 0) {
            if (const PortPtr port = streamPorts().get(id)) {
                Infra::printInfo("CDevVideoEncodeService(%p), destroy, stop.\n", static_cast<void*>(this));
                port->stop(session);
            }
        }
        // The encoder ends with the session: a later session must find
        // neither its port nor a binding parked for it.
        pendingBindings().remove(id);
        streamPorts().remove(id);
    }
}

template <class T, bool (IDevVideoEnc::*Op)(T&), const char* Key>
void CDevVideoEncodeService::value(Call& c)
{
    T v{};
    if (!(c.object.get()->*Op)(v))
        return;
    if constexpr (std::is_same_v<T, float>)
        c.response["params"][Key] = static_cast<double>(v);
    else
        c.response["params"][Key] = v;
    c.result(true);
}

void CDevVideoEncodeService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const int group = getParam<int>(c.request, ".params.group", -1);
    const std::string stream = getParam<std::string>(c.request, ".params.stream", "");
    if (channel < 0 || group < 0 || stream.empty()) {
        invalidParam();
        return;
    }
    const int type = streamType(stream);
    const Ptr encoder = Component::getComponentInstance<IDevVideoEnc>(
        channel, group, type, Component::ComSelChannelInfo(-1, nullptr, GetClientID()));
    if (!encoder)
        return;  // the lookup's error stays
    const uint32_t id = objects().add(encoder);
    // A missing port fails nothing: the encoder works without streams.
    if (const PortPtr port = RPCServer::lookupTargetComponent<Stream::IVideoStreamPort>(*this, channel, group, type))
        streamPorts().insert(id, port);
    c.response["result"] = id;
}

void CDevVideoEncodeService::destroy(Call& c)
{
    c.result(objects().remove(c.objectId));
    streamPorts().remove(c.objectId);
}

void CDevVideoEncodeService::getChipsLadenBitrate(Call& c)
{
    unsigned int bitrate = 0;
    const bool ok = c.object->getChipsLadenBitrate(bitrate);
    c.response["params"]["bitrate"] = bitrate;
    c.result(ok);
}

void CDevVideoEncodeService::setTemporaryFormat(Call& c)
{
    Json::Value format;
    if (RPCServer::requiredValue(c.request, ".params.format", format))
        c.result(c.object->setTemporaryFormat(format));
}

void CDevVideoEncodeService::start(Call& c)
{
    const bool connFlag = getParam<bool>(c.request, ".params.connFlag", false);
    const std::string wanted = getParam<std::string>(c.request, ".params.mediaInfoType", "");
    const PortPtr port = streamPorts().get(c.objectId);
    // The first start names the session for good.
    int unset = 0;
    m_session_id.compare_exchange_strong(unset, getParam<int>(c.request, ".session", 0));
    if (!port)
        return;
    int number = 0;
    std::string authInfo;
    if (!port->start(m_session_id.load(), number, authInfo))
        return;
    c.result(true);
    c.response["params"]["port"] = number;
    c.response["params"]["authInfo"] = authInfo;
    std::string type;
    port->getMediaInfoType(type);
    if (wanted == "binary" && type == "binary")
        c.response["params"]["mediaInfoType"] = "binary";
    if (connFlag)
        pendingBindings().park(c.objectId, port, authInfo);
}

void CDevVideoEncodeService::stop(Call& c)
{
    const PortPtr port = streamPorts().get(c.objectId);
    if (port && port->stop(m_session_id.load()))
        c.result(true);
}

int CDevVideoEncodeService::auth(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                 Memory::CPacket&)
{
    response["result"] = false;
    const uint32_t id = pendingObject(request);
    const std::string authInfo = getParam<std::string>(request, ".params.authInfo", "");
    if (authInfo.empty() || id == 0) {
        invalidParam();
        return RPCFramework::CALL_REPLY;
    }
    Infra::CGuard binding(m_bindLock);
    {
        Infra::CGuard guard(m_streamLock);
        if (m_session_id.load() != 0 || !m_authInfo.empty() || m_port)
            return RPCFramework::CALL_REPLY;
    }
    // Only the text the port handed out takes the binding; a guess leaves
    // it to the session it was parked for.
    const PortPtr port = pendingBindings().take(id, authInfo);
    if (!port) {
        if (pendingBindings().contains(id))
            invalidParam();
        return RPCFramework::CALL_REPLY;  // else another session took it meanwhile
    }
    const int session = getParam<int>(request, ".session", 0);
    // Known before the port may push: its first unit can come at once.
    m_session_id.store(session);
    const bool bound = gated(&CDevVideoEncodeService::onStreamPortData).lend([&](const auto& proc) {
        return port->startSub(session, authInfo.c_str(), id, proc);
    });
    if (!bound) {
        m_session_id.store(0);
        return RPCFramework::CALL_REPLY;
    }
    Infra::CGuard guard(m_streamLock);
    m_authInfo = authInfo;
    m_port = port;
    return RPCFramework::CALL_NO_REPLY;
}

void CDevVideoEncodeService::onStreamPortData(const uint8_t* data, int length, Memory::CPacket* extra, int& result)
{
    result = -1;
    if (length < 0 || (length > 0 && data == nullptr))
        return;
    Json::Value message;
    message["id"] = 0;
    message["session"] = m_session_id.load();
    Memory::CPacket text(static_cast<size_t>(length));
    if (!text.valid() || !text.resize(0) ||
        text.putBuffer(data, static_cast<size_t>(length)) != static_cast<size_t>(length)) {
        result = -2;
        return;
    }
    result = SendStream(message, &text, extra);
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
