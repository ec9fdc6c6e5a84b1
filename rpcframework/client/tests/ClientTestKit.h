// Test kit of the JSON-RPC client side: a scripted Python server run as a
// child process, and a client module that records what its procedures get.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "infra/component/ServerInfo.h"
#include "rpcframework/client/RPCModule.h"

namespace ClientTestKit {

// Starts the reactor pool once per process.
void startReactor();

// fake_rpc_server.py on a free loopback port; ends with this object.
class FakeServer {
public:
    FakeServer(const std::string& scheme, const std::string& user, const std::string& password,
               int keepAliveInterval, const std::string& flags = "");
    ~FakeServer();
    int port() const { return m_port; }
    // Every message the server received so far, in order.
    std::vector<Json::Value> received() const;
    // Waits (up to `seconds`) until `pred` holds for the received list.
    bool waitReceived(const std::function<bool(const std::vector<Json::Value>&)>& pred,
                      int seconds = 30) const;

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    std::string m_log;
};

// What a procedure of the module received.
struct Event {
    Json::Value message;
    std::string binary;
    uint32_t tag = 0;
    unsigned lastError = 0;
    bool notification = false;
};

struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    bool destroyed = false;

    // Waits until at least `count` events arrived; false after `seconds`.
    bool waitEvents(size_t count, int seconds = 30);
    bool waitDestroyed(int seconds = 30);
    std::vector<Event> snapshot();
};

// A client module owned by the reactor once closed: it deletes itself in
// handle_close and tells its recorder.
class TestModule : public Zolva::RPCFramework::CRPCModule {
public:
    TestModule();
    ~TestModule() override;

    void onReply(const Json::Value& message, const Zolva::Memory::CPacket& binary, uint32_t tag);
    void onNotify(const Json::Value& message, const Zolva::Memory::CPacket& binary, uint32_t tag);
    static Proc replyProc() { return static_cast<Proc>(&TestModule::onReply); }
    static Proc notifyProc() { return static_cast<Proc>(&TestModule::onNotify); }

    int handle_close(Zolva::NetFramework::CNetHandler* handler) override;

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Login record for a TCP server on 127.0.0.1:port.
struct LoginInfo {
    LoginInfo(int port, const char* user, const char* password);
    Zolva::Component::ServerInfo info{};
};

// Closes the module and waits until the reactor has destroyed it.
bool closeModule(TestModule* module);

} // namespace ClientTestKit
