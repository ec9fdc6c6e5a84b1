#include "rpcframework/client/tests/ClientTestKit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"

namespace ClientTestKit {

void startReactor()
{
    static const int started = [] {
        signal(SIGPIPE, SIG_IGN);
        return Zolva::NetFramework::CNetThread::CreateThreadPool(2, false);
    }();
    (void)started;
}

FakeServer::FakeServer(const std::string& scheme, const std::string& user,
                       const std::string& password, int keepAliveInterval, const std::string& flags)
{
    char pattern[] = "/tmp/rpcfakeXXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        throw std::runtime_error("mkstemp");
    close(fd);
    m_log = pattern;

    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe");
    const std::string script = std::string(VL_SOURCE_DIR) + "/rpcframework/client/tests/fake_rpc_server.py";
    const std::string interval = std::to_string(keepAliveInterval);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execlp("python3", "python3", script.c_str(), scheme.c_str(), user.c_str(), password.c_str(),
               interval.c_str(), m_log.c_str(), flags.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    FILE* reader = fdopen(out[0], "r");
    char line[64] = {};
    if (reader == nullptr || std::fgets(line, sizeof(line), reader) == nullptr)
        throw std::runtime_error("fake server did not start");
    std::fclose(reader);
    m_port = std::atoi(line);
}

FakeServer::~FakeServer()
{
    if (m_stdin >= 0)
        close(m_stdin);
    if (m_pid > 0) {
        int status = 0;
        for (int i = 0; i < 500 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    unlink(m_log.c_str());
}

std::vector<Json::Value> FakeServer::received() const
{
    std::vector<Json::Value> out;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) {
        Json::Value v;
        if (Zolva::Utils::jsonParse(line, v))
            out.push_back(v);
    }
    return out;
}

bool FakeServer::waitReceived(const std::function<bool(const std::vector<Json::Value>&)>& pred,
                              int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred(received()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred(received());
}

bool Recorder::waitEvents(size_t count, int seconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(seconds),
                            [&] { return events.size() >= count; });
}

bool Recorder::waitDestroyed(int seconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return destroyed; });
}

std::vector<Event> Recorder::snapshot()
{
    std::lock_guard<std::mutex> lock(mutex);
    return events;
}

TestModule::TestModule() = default;

TestModule::~TestModule()
{
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->destroyed = true;
    recorder->changed.notify_all();
}

namespace {

void record(Recorder& r, const Json::Value& message, const Zolva::Memory::CPacket& binary,
            uint32_t tag, bool notification)
{
    Event e;
    e.message = message;
    if (binary.valid() && binary.size() > 0)
        e.binary.assign(reinterpret_cast<const char*>(binary.getBuffer()), binary.size());
    e.tag = tag;
    e.lastError = Zolva::Infra::getLastError();
    e.notification = notification;
    std::lock_guard<std::mutex> lock(r.mutex);
    r.events.push_back(e);
    r.changed.notify_all();
}

} // namespace

void TestModule::onReply(const Json::Value& message, const Zolva::Memory::CPacket& binary,
                         uint32_t tag)
{
    record(*recorder, message, binary, tag, false);
}

void TestModule::onNotify(const Json::Value& message, const Zolva::Memory::CPacket& binary,
                          uint32_t tag)
{
    record(*recorder, message, binary, tag, true);
}

int TestModule::handle_close(Zolva::NetFramework::CNetHandler*)
{
    delete this;
    return 0;
}

LoginInfo::LoginInfo(int port, const char* user, const char* password)
{
    info.address = "127.0.0.1";
    info.port = port;
    info.userName = user;
    info.password = password;
}

bool closeModule(TestModule* module)
{
    std::shared_ptr<Recorder> recorder = module->recorder;
    module->Close();
    return recorder->waitDestroyed();
}

} // namespace ClientTestKit
