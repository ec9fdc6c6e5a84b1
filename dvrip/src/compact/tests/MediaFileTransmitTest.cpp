// The media-file transmit service of command 0xF6: its method table, the
// readers of a session, and the data messages a bound reader sends on the
// connection.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/local/IMediaFileReader.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/compact/f6compact/MediaFileTransmitService.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_MediaFileTransmitTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

constexpr uint32_t kSession = 1234;
constexpr uint32_t kOtherSession = 5678;

// A reader whose data the test (or a thread of its own) delivers. Calls of
// the attached procedure run under the reader's lock, so a detach with wait
// returns only once none runs.
class FakeReader : public TFake<Storage::IMediaFileReader> {
public:
    bool attachProc(const DataProc& p) override
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("attachProc");
        proc = p;
        return true;
    }
    bool detachProc(const DataProc& p, int wait) override
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("detachProc " + std::to_string(wait));
        if (!(proc == p))
            return false;
        proc = DataProc();
        return true;
    }
    bool detach(const DataProc& p, int wait) override
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::string("detach ") + (p.empty() ? "empty " : "proc ") + std::to_string(wait));
        return true;
    }
    bool stop() override
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("stop");
        return true;
    }
    bool startEx(const Json::Value& paths, const Json::Value& options) override
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back("startEx " + Utils::jsonWriteCompact(paths) + Utils::jsonWriteCompact(options));
        return true;
    }
    // Delivers one piece of data when a procedure is attached; its result.
    int deliver(const Json::Value& progress, const Memory::CPacket& data)
    {
        std::lock_guard<std::mutex> guard(lock);
        int result = 1;
        if (!proc.empty())
            proc(progress, data, result);
        return result;
    }
    bool attached()
    {
        std::lock_guard<std::mutex> guard(lock);
        return !proc.empty();
    }
    std::vector<std::string> takeCalls()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::mutex lock;
    DataProc proc;
    std::vector<std::string> calls;
};

// Makes a new reader for every creation; the test owns them.
class FakeReaderFactory : public Storage::IMediaFileReader::IFactory {
public:
    FakeReaderFactory() { registerFactory(Storage::IMediaFileReader::iid()); }
    ~FakeReaderFactory() override { unregisterFactory(Storage::IMediaFileReader::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override
    {
        readers.push_back(std::make_unique<FakeReader>());
        return readers.back().get();
    }
    std::vector<std::unique_ptr<FakeReader>> readers;
};

class MediaFileTransmitFixture : public DVRIPTest::DeviceCompactFixture {
protected:
    // The reply of one request (null when there is none).
    Json::Value call(CMediaFileTransmit& service, const std::string& request, uint32_t session = kSession,
                     uint32_t requestId = 77)
    {
        Json::Value reply;
        EXPECT_FALSE(service.process(requestId, session, parse(request), reply));
        return reply;
    }
    std::string callText(CMediaFileTransmit& service, const std::string& request, uint32_t session = kSession)
    {
        Json::Value reply = call(service, request, session);
        return reply.isNull() ? std::string("none") : text(reply);
    }
    static std::string request(const char* method, const std::string& object, const std::string& params = "{}")
    {
        return std::string(R"({"id":9,"session":1234,"method":"mediaFileReader.)") + method + R"(","object":)" +
               object + R"(,"params":)" + params + "}";
    }
    uint32_t create(CMediaFileTransmit& service, uint32_t session = kSession)
    {
        return Utils::jsonToUInt(call(service, R"({"id":1,"method":"mediaFileReader.factory.create"})", session)["result"]);
    }

    CoreTest::PairConn m_pair;
    CoreTest::PairConn m_dataPair;
};

TEST_F(MediaFileTransmitFixture, MethodTableWithoutAReaderComponent)
{
    CMediaFileTransmit service(m_pair.c);
    EXPECT_EQ(callText(service, R"({"id":5,"session":1234,"method":"mediaFileReader.factory.create","params":null})"),
              R"({"id":5,"params":null,"result":0})");
    EXPECT_EQ(service.object(), 0u);
    EXPECT_EQ(callText(service, R"({"id":6,"method":"mediaFileReader.listMethod"})"),
              R"({"id":6,"params":{"method":["mediaFileReader.factory.create","mediaFileReader.destroy",)"
              R"("mediaFileReader.attach","mediaFileReader.detach","mediaFileReader.stop",)"
              R"("mediaFileReader.startEx"]},"result":true})");
    // Methods that are not served, and unknown ones, are not answered.
    for (const char* method : {"pause", "resume", "limit", "setSpeed", "start", "bogus"})
        EXPECT_EQ(callText(service, request(method, "1")), "none") << method;
    EXPECT_EQ(callText(service, R"({"id":7})"), "none");
}

TEST_F(MediaFileTransmitFixture, ObjectsThatNameNoReaderOfTheSessionAreRefused)
{
    FakeReaderFactory readers;
    CMediaFileTransmit owner(m_pair.c);
    const uint32_t id = create(owner);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(readers.readers.size(), 1u);
    CMediaFileTransmit other(m_dataPair.c);
    const std::string ids[] = {"\"" + std::to_string(id) + "\"", "0", std::to_string(id + 1), "null", "-1",
                               std::to_string(id)};
    const char* const methods[] = {"attach", "detach", "stop", "startEx", "auth", "destroy"};
    for (const std::string& object : ids) {
        // The last id is a real reader, but of another session.
        const uint32_t session = &object == &ids[5] ? kOtherSession : kSession;
        for (const char* method : methods) {
            Json::Value reply = call(other, request(method, object, R"({"connFlag":true})"), session);
            EXPECT_EQ(reply["result"], Json::Value(false)) << method << " " << object;
            EXPECT_EQ(reply["id"], Json::Value(9)) << method;
        }
    }
    EXPECT_TRUE(readers.readers[0]->takeCalls().empty());
    EXPECT_EQ(other.object(), 0u);
    // The reader is still there for its own session.
    EXPECT_EQ(callText(owner, request("destroy", std::to_string(id))), R"({"id":9,"params":null,"result":true})");
    EXPECT_EQ(callText(owner, request("destroy", std::to_string(id))), R"({"id":9,"params":null,"result":false})");
}

TEST_F(MediaFileTransmitFixture, ReaderOperationsOfTheCreatingSession)
{
    FakeReaderFactory readers;
    CMediaFileTransmit service(m_pair.c);
    const uint32_t first = create(service);
    const uint32_t second = create(service);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(service.object(), second);
    FakeReader& reader = *readers.readers[0];
    const std::string id = std::to_string(first);
    EXPECT_EQ(callText(service, request("startEx", id, R"({"filePaths":["/a.dav"],"options":{"Speed":1}})")),
              R"({"id":9,"params":null,"result":true})");
    EXPECT_EQ(callText(service, request("stop", id)), R"({"id":9,"params":null,"result":true})");
    EXPECT_EQ(callText(service, request("detach", id)), R"({"id":9,"result":true})");
    EXPECT_EQ(reader.takeCalls(),
              (std::vector<std::string>{"startEx [\"/a.dav\"]\n{\"Speed\":1}\n", "stop", "detach empty 1"}));
    // A boolean is no integer object for these.
    EXPECT_EQ(callText(service, request("stop", "true")), R"({"id":9,"params":null,"result":false})");
}

TEST_F(MediaFileTransmitFixture, AttachNamesThePortAndToken)
{
    FakeReaderFactory readers;
    CMediaFileTransmit service(m_pair.c);
    const std::string id = std::to_string(create(service));
    struct Case {
        const char* what;
        const char* dvrip;  // null: no configuration manager
        const char* params;
        const char* reply;
    } cases[] = {
        {"configured port", R"({"TCPPort":4567})", R"({"connFlag":true})",
         R"({"id":9,"params":{"authInfo":"8642097531xqz","port":4567},"result":true})"},
        {"no port member", R"({})", R"({"connFlag":true})",
         R"({"id":9,"params":{"authInfo":"8642097531xqz","port":0},"result":true})"},
        {"configured token", R"({"TCPPort":1,"FileReaderAuthInfo":"t0ken"})", R"({"connFlag":true})",
         R"({"id":9,"params":{"authInfo":"t0ken","port":1},"result":true})"},
        {"connFlag false", R"({"TCPPort":1})", R"({"connFlag":false})", R"({"id":9,"params":null,"result":false})"},
        {"no connFlag", R"({"TCPPort":1})", R"({})", R"({"id":9,"params":null,"result":false})"},
        {"no params", R"({"TCPPort":1})", R"(null)", R"({"id":9,"params":null,"result":false})"},
        // Last: the lookup stays empty from here on.
        {"no configuration manager", nullptr, R"({"connFlag":true})",
         R"({"id":9,"params":{"authInfo":"8642097531xqz","port":37777},"result":true})"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TFakeFactory<Manager::IConfigManager>> none;
        if (c.dvrip != nullptr)
            m_config.tables["DVRIP"] = parse(c.dvrip);
        else
            none = std::make_unique<TFakeFactory<Manager::IConfigManager>>(nullptr);
        EXPECT_EQ(callText(service, request("attach", id, c.params)), c.reply) << c.what;
    }
}

// The data header's fields: total, JSON and data lengths, request id,
// session.
struct DataHeader {
    uint8_t cmd;
    uint8_t version;
    uint32_t total, json, data, requestId, session;
};

DataHeader headerOf(const std::vector<uint8_t>& bytes)
{
    return DataHeader{bytes[0],
                      bytes[3],
                      readLE32(bytes.data() + 4),
                      readLE32(bytes.data() + 16),
                      readLE32(bytes.data() + 20),
                      readLE32(bytes.data() + 8),
                      readLE32(bytes.data() + 24)};
}

TEST_F(MediaFileTransmitFixture, AuthBindsTheDataToTheConnection)
{
    FakeReaderFactory readers;
    CMediaFileTransmit control(m_pair.c);
    const uint32_t id = create(control);
    FakeReader& reader = *readers.readers[0];
    // The data link: a second connection of the session.
    CMediaFileTransmit data(m_dataPair.c);
    EXPECT_EQ(callText(data, request("auth", std::to_string(id))),
              R"({"id":9,"params":null,"result":true,"session":1234})");
    EXPECT_EQ(data.object(), id);
    EXPECT_EQ(reader.takeCalls(), std::vector<std::string>{"attachProc"});

    // 100 bytes of JSON text and 2000 bytes of data, under the request id
    // of the latest request.
    call(data, request("stop", std::to_string(id)), kSession, 0x01020304);
    const std::string base = Utils::jsonWriteCompact(
        parse(R"({"method":"client.notifyMediaFileReaderStream","object":)" + std::to_string(id) +
              R"(,"params":{"process":""},"session":1234})"));
    ASSERT_LE(base.size(), 100u);
    Json::Value progress(std::string(100 - base.size(), 'x'));
    Memory::CPacket packet(2000);
    ASSERT_TRUE(packet.valid());
    for (size_t i = 0; i < 2000; ++i)
        packet.getBuffer()[i] = static_cast<uint8_t>(i * 13);
    EXPECT_EQ(reader.deliver(progress, packet), 0);
    std::vector<uint8_t> bytes = CoreTest::readExactly(m_dataPair.peer, 32 + 2100);
    ASSERT_EQ(bytes.size(), 32u + 2100u);
    DataHeader h = headerOf(bytes);
    EXPECT_EQ(h.cmd, 0xF6);
    EXPECT_EQ(h.version, dvripVersionByte());
    EXPECT_EQ(h.total, 2100u);
    EXPECT_EQ(h.json, 100u);
    EXPECT_EQ(h.data, 2000u);
    EXPECT_EQ(h.requestId, 0x01020304u);
    EXPECT_EQ(h.session, kSession);
    EXPECT_TRUE(std::equal(packet.getBuffer(), packet.getBuffer() + 2000, bytes.begin() + 132));
    EXPECT_EQ(m_dataPair.c->activity.load(), 1);
    // The JSON text as an independent reader sees it.
    TestSupport::CTempDir dir;
    {
        FILE* f = std::fopen(dir.file("message.json").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data() + 32, 1, 100, f);
        std::fclose(f);
    }
    const std::string seen = TestSupport::runCommand(
        "python3 -c 'import json; d = json.load(open(\"" + dir.file("message.json") +
        "\")); print(d[\"method\"], d[\"object\"], d[\"session\"], len(d[\"params\"][\"process\"]))'");
    EXPECT_EQ(seen, "client.notifyMediaFileReaderStream " + std::to_string(id) + " 1234 " +
                        std::to_string(100 - base.size()) + "\n");

    // More than 65536 bytes in all are refused and nothing is sent.
    Memory::CPacket big(65536);
    ASSERT_TRUE(big.valid());
    EXPECT_EQ(reader.deliver(progress, big), -1);
    EXPECT_TRUE(CoreTest::readSome(m_dataPair.peer, 100).empty());
}

TEST_F(MediaFileTransmitFixture, RebindAndDestroyWhileTheReaderSends)
{
    FakeReaderFactory readers;
    CMediaFileTransmit control(m_pair.c);
    const uint32_t first = create(control);
    const uint32_t second = create(control);
    FakeReader& a = *readers.readers[0];
    FakeReader& b = *readers.readers[1];
    auto data = std::make_unique<CMediaFileTransmit>(m_dataPair.c);
    call(*data, request("auth", std::to_string(first)));
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    auto pump = [&](FakeReader& reader) {
        Memory::CPacket packet(64);
        while (running.load()) {
            if (reader.deliver(Json::Value(1), packet) != 1)
                ++sent;
        }
    };
    std::thread drain([&] {
        while (running.load())
            CoreTest::readSome(m_dataPair.peer, 1);
    });
    std::thread ta(pump, std::ref(a));
    std::thread tb(pump, std::ref(b));
    EXPECT_TRUE(TestSupport::waitFor([&] { return sent.load() > 10; }));
    // Rebinding detaches the first reader before the second is attached.
    EXPECT_EQ(call(*data, request("auth", std::to_string(second)))["result"], Json::Value(true));
    EXPECT_FALSE(a.attached());
    EXPECT_TRUE(b.attached());
    // The bound reader leaves the registry but still runs: the service's
    // end detaches it all the same.
    EXPECT_EQ(call(control, request("destroy", std::to_string(second)))["result"], Json::Value(true));
    const int before = sent.load();
    EXPECT_TRUE(TestSupport::waitFor([&] { return sent.load() > before + 10; }));
    data.reset();
    EXPECT_FALSE(b.attached());
    running = false;
    ta.join();
    tb.join();
    drain.join();
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
