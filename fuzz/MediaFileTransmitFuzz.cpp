// The media-file transmit service of command 0xF6 as hostile clients meet
// it: two connections of two sessions send "mediaFileReader." requests,
// readers deliver data of any size while they are bound, rebound and
// destroyed, and the services end in between. The input is lines; the
// first byte of a line says what happens: bit 7 set, a reader (bits 0..3)
// delivers the rest of the line as its progress value with a data packet
// of 512 bytes per byte of the line; bit 6 set, the service ends and a new
// one takes its place; otherwise the rest of the line is a request. Bit 0
// chooses the connection, bit 1 the session. A request's integer "object"
// k names the k-th reader the input made.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "app/local/IMediaFileReader.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/compact/f6compact/MediaFileTransmitService.h"
#include "fuzz/support/FuzzComponents.h"
#include "fuzz/support/FuzzSupport.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockStream.h"

using namespace Zolva;

namespace {

// Calls of the attached procedure run under the reader's lock, so a detach
// with wait returns only once none runs.
class FuzzReader : public VlFuzz::TFuzzComponent<Storage::IMediaFileReader> {
public:
    bool attachProc(const DataProc& p) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_proc = p;
        return true;
    }
    bool detachProc(const DataProc& p, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!(m_proc == p))
            return false;
        m_proc = DataProc();
        return true;
    }
    bool detach(const DataProc&, int) override { return true; }
    bool stop() override { return true; }
    bool startEx(const Json::Value& paths, const Json::Value& options) override
    {
        Utils::jsonWriteCompact(paths);
        Utils::jsonWriteCompact(options);
        return true;
    }
    void deliver(const Json::Value& progress, const Memory::CPacket& data)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int result = 0;
        if (!m_proc.empty())
            m_proc(progress, data, result);
        if (result != 0 && result != -1)
            std::abort();
    }
    bool attached()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_proc.empty();
    }

private:
    std::mutex m_lock;
    DataProc m_proc;
};

// At most 16 readers per input.
class FuzzReaders : public Storage::IMediaFileReader::IFactory {
public:
    FuzzReaders() { registerFactory(Storage::IMediaFileReader::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override
    {
        if (readers.size() >= 16)
            return nullptr;
        readers.push_back(std::make_unique<FuzzReader>());
        return readers.back().get();
    }
    std::vector<std::unique_ptr<FuzzReader>> readers;
};

// One DVRIP connection over a loopback pair whose far end the target
// drains.
struct Link {
    DVRIP::conn* c = nullptr;
    int peer = -1;

    void open()
    {
        int server = -1;
        if (!VlFuzz::loopbackPair(peer, server))
            std::abort();
        ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
        ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
        c = DVRIP::NetCoreNewConn();
        auto* stream = new NetFramework::CSockStream;
        stream->Attach(server);
        c->sock = stream;
    }
    void drain()
    {
        char buf[65536];
        for (int round = 0; round < 64; ++round) {
            DVRIP::DvrNetFlush(c, 0);
            if (::recv(peer, buf, sizeof buf, MSG_DONTWAIT) <= 0 && !DVRIP::DvrNetCtrlPending(c))
                return;
        }
    }
};

FuzzReaders* g_readers = nullptr;
Link g_links[2];

constexpr uint32_t kSessions[2] = {1, 2};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VlFuzz::startDeviceFolder(2, 0);
    g_readers = new FuzzReaders();
    for (Link& link : g_links)
        link.open();
    Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<DVRIP::CMediaFileTransmit> services[2];
    for (int i = 0; i < 2; ++i)
        services[i] = std::make_unique<DVRIP::CMediaFileTransmit>(g_links[i].c);
    // Readers made by this input, with the session that made them.
    std::vector<std::pair<uint32_t, uint32_t>> made;
    uint32_t requestId = 0;

    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    for (int lines = 0; p < end && lines < 64; ++lines) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = eol != nullptr ? eol : end;
        const char* line = p;
        p = eol != nullptr ? eol + 1 : end;
        if (line == stop)
            continue;
        const uint8_t control = static_cast<uint8_t>(*line);
        const std::string rest(line + 1, stop);
        const int which = control & 1;
        const uint32_t session = kSessions[(control >> 1) & 1];
        Json::Value value;
        Utils::jsonParse(rest, value);
        if (control & 0x80) {
            if (g_readers->readers.empty())
                continue;
            FuzzReader& reader = *g_readers->readers[(control & 0x0F) % g_readers->readers.size()];
            Memory::CPacket packet(rest.size() * 512);
            reader.deliver(value, packet);
        } else if (control & 0x40) {
            services[which] = std::make_unique<DVRIP::CMediaFileTransmit>(g_links[which].c);
        } else {
            // Objects 1, 2, ... name the readers this input made, in order:
            // ids come from a counter that runs on across inputs.
            const Json::Value& object = Utils::jsonMember(value, "object");
            if (object.type() == Json::intValue && object.asInt64() >= 1 &&
                object.asInt64() <= static_cast<int64_t>(made.size()))
                value["object"] = made[static_cast<size_t>(object.asInt64() - 1)].first;
            Json::Value reply;
            if (services[which]->process(++requestId, session, value, reply))
                std::abort();  // always false
            if (Utils::jsonGetString(value, "method") == "mediaFileReader.factory.create") {
                const uint32_t id = Utils::jsonToUInt(Utils::jsonMember(reply, "result"));
                if (id != 0)
                    made.emplace_back(id, session);
            }
            Utils::jsonWriteCompact(reply);
        }
        g_links[which].drain();
    }
    // Every reader leaves the registry, and no service stays bound to one.
    for (const auto& reader : made) {
        Json::Value request;
        request["method"] = "mediaFileReader.destroy";
        request["object"] = reader.first;
        Json::Value reply;
        services[0]->process(0, reader.second, request, reply);
    }
    for (auto& service : services)
        service.reset();
    for (const auto& reader : g_readers->readers) {
        if (reader->attached())
            std::abort();  // a reader still calls into a deleted service
    }
    g_readers->readers.clear();
    for (Link& link : g_links)
        link.drain();
    return 0;
}
