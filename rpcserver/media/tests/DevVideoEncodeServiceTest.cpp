// "devVideoEncode" over the program's JSON-RPC server, judged by the Python
// client of the group: the device's own encoders (which have no stream
// port), and a stream port of the test's own that pushes to a bound data
// session. In process: a session's end takes its encoders out of the shared
// port and binding tables.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/media/DevVideoEncodeService.h"
#include "rpcserver/media/IVideoStreamPort.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {
namespace vl_test_DevVideoEncodeServiceTest {

const char* const kClient = "rpcserver/media/tests/media_client.py";

// start: port 7000, authInfo "auth-<session>"; media type "binary". A
// binding pushes units 0..2 ({"unit":n,...} with the binding's arguments,
// extra packet "extra-n"), then smaller ones until stopSub, which waits for
// the pushing thread.
class CFakeStreamPort : public DVRIPTest::TFake<Stream::IVideoStreamPort> {
public:
    ~CFakeStreamPort() override { halt(); }

    bool start(int session, int& port, std::string& authInfo) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        starts.push_back(session);
        port = 7000;
        authInfo = "auth-" + std::to_string(session);
        return true;
    }
    bool stop(int session) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        stops.push_back(session);
        return true;
    }
    bool stopSub(const char* authInfo) override
    {
        halt();
        std::lock_guard<std::mutex> guard(m_lock);
        stopSubs.push_back(authInfo);
        return true;
    }
    bool getMediaInfoType(std::string& type) override
    {
        type = "binary";
        return true;
    }
    bool startSub(int session, const char* authInfo, uint32_t object, DataProc proc) override
    {
        halt();
        m_stop = false;
        const std::string auth = authInfo;
        m_pusher = std::thread([=, this] {
            for (int n = 0; !m_stop; ++n) {
                std::string text = "{\"unit\":" + std::to_string(n);
                if (n < 3)
                    text += ",\"session\":" + std::to_string(session) + ",\"authInfo\":\"" + auth +
                            "\",\"object\":" + std::to_string(object);
                text += "}";
                const std::string extraText = "extra-" + std::to_string(n);
                Memory::CPacket extra(extraText.size());
                std::memcpy(extra.getBuffer(), extraText.data(), extraText.size());
                int result = 1;
                proc(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), &extra, result);
                if (n < 3 && result != 0)
                    --n;  // the first three arrive whole, whatever the queue says
                if (n >= 3)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return true;
    }

    std::vector<int> starts;
    std::vector<int> stops;
    std::vector<std::string> stopSubs;

    std::vector<int> stopList()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return stops;
    }
    size_t stopSubCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return stopSubs.size();
    }

private:
    void halt()
    {
        m_stop = true;
        if (m_pusher.joinable())
            m_pusher.join();
    }

    std::mutex m_lock;
    std::atomic<bool> m_stop{false};
    std::thread m_pusher;
};

typedef DVRIPTest::TFakeArgsFactory<Stream::IVideoStreamPort, int, int, int> PortFactory;

class DevVideoEncodeServiceTest : public RPCServer::RpcHostFixture {};

TEST_F(DevVideoEncodeServiceTest, DevicesEncodersWithoutStreamPort)
{
    startHost();
    EXPECT_EQ(runClient(kClient, "encode"), 0);
}

// The data session closes while the port pushes; then the control session.
TEST_F(DevVideoEncodeServiceTest, StreamPortPushesToTheBoundDataSession)
{
    CFakeStreamPort port;
    PortFactory factory(&port);
    startHost();
    EXPECT_EQ(runClient(kClient, "stream"), 0);
    // Once per encoder of the control session, and the explicit stop; all
    // under the first start's session.
    EXPECT_TRUE(waitFor([&] { return port.stopSubCount() == 1 && port.stopList().size() == 4; }));
    const std::vector<int> stops = port.stopList();
    ASSERT_EQ(stops.size(), 4u);
    EXPECT_NE(stops[0], 0);
    EXPECT_EQ(stops, std::vector<int>(4, stops[0]));
    EXPECT_EQ(port.stopSubs[0], "auth-" + std::to_string(stops[0]));
    // "Main", "Extra1", and "main", an unknown name: the main stream.
    EXPECT_EQ(factory.calls(), (std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}));
}

Json::Value call(RPCFramework::CRPCServiceBase& service, const Json::Value& request, int* code = nullptr)
{
    Memory::CPacket in;
    Memory::CPacket out;
    Json::Value response;
    const int answer = service._Method_Call(request, in, response, out);
    if (code != nullptr)
        *code = answer;
    return response;
}

Json::Value request(const char* method, const Json::Value& params, int session = 0)
{
    Json::Value r;
    r["method"] = method;
    r["params"] = params;
    r["session"] = session;
    return r;
}

// A service without a session asks for the port of the class "".
class CSessionlessPortFactory : public Stream::IVideoStreamPort::IFactory {
public:
    explicit CSessionlessPortFactory(Stream::IVideoStreamPort* port) : m_port(port)
    {
        registerFactory(Stream::IVideoStreamPort::iid());
    }
    ~CSessionlessPortFactory() override { unregisterFactory(Stream::IVideoStreamPort::iid()); }
    const char* clsid() override { return ""; }
    Component::IUnknown* create(int, int, int) override { return m_port; }

private:
    Stream::IVideoStreamPort* m_port;
};

TEST_F(DevVideoEncodeServiceTest, ASessionsEndDropsItsParkedBindingsAndPorts)
{
    CFakeStreamPort port;
    CSessionlessPortFactory factory(&port);

    auto* control = new CDevVideoEncodeService;
    control->Init(Json::Value());
    Json::Value params;
    params["channel"] = 0;
    params["group"] = 0;
    params["stream"] = "Main";
    const Json::Value id = call(*control, request("devVideoEncode.factory.instance", params))["result"];
    ASSERT_NE(id.asUInt(), 0u);
    Json::Value start;
    start["this"] = id;
    start["connFlag"] = true;
    ASSERT_TRUE(call(*control, request("devVideoEncode.start", start, 77))["result"].asBool());
    // The first start's session stays the service's.
    ASSERT_TRUE(call(*control, request("devVideoEncode.start", start, 78))["result"].asBool());
    EXPECT_EQ(port.starts, (std::vector<int>{77, 77}));
    // A service that never started stops with session 0.
    auto* idle = new CDevVideoEncodeService;
    idle->Init(Json::Value());
    const Json::Value other = call(*idle, request("devVideoEncode.factory.instance", params))["result"];
    Json::Value stop;
    stop["this"] = other;
    EXPECT_TRUE(call(*idle, request("devVideoEncode.stop", stop))["result"].asBool());
    idle->Close();
    control->Close();
    EXPECT_EQ(port.stopList(), (std::vector<int>{0, 77}));

    auto* late = new CDevVideoEncodeService;
    Json::Value auth;
    auth["this"] = id;
    auth["authInfo"] = "auth-77";
    Infra::setLastError(0);
    int answer = 0;
    const Json::Value reply = call(*late, request("devVideoEncode.auth", auth, 77), &answer);
    EXPECT_EQ(answer, RPCFramework::CALL_REPLY);
    EXPECT_FALSE(reply["result"].asBool());
    EXPECT_EQ(Infra::getLastError(), 0x10070003u);
    late->Close();
}

} // namespace
} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
