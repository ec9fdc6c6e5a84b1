// JSON-RPC load: N clients log in (the two-step digest login) and each
// sends "configManager.getConfig" requests one after the other for a fixed
// time. Prints the requests answered per second and, with --pid, the CPU
// the server used per request over the same window.
//
//   vl_bench_rpc_load --port 5000 --clients 16 --seconds 10 --user admin
//                     --password admin [--pid PID] [--table General]
//
// With --method, one connection sends that many requests (--requests,
// default 20000) of that method without waiting for their answers, before
// its login (--login 0) or after it (--login 1, the default), and reads
// every answer; the server's CPU per request is the cost of the method,
// answered or refused.
//
// Framing from the message layout: fragments of a 32-byte little-endian
// header (32, "ZVIP", session, request id, payload length, fragment index,
// JSON length, binary length) and at most 32768 payload bytes.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>
#include <openssl/evp.h>

#include "bench/tools/BenchSupport.h"

namespace {

std::string md5Upper(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

class Client {
public:
    bool connect(int port)
    {
        m_fd = Bench::connectLoopback(port, 30);
        return m_fd >= 0;
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Sends a request and reads messages until its reply.
    bool call(const std::string& method, const Json::Value& params, Json::Value& reply)
    {
        const uint32_t id = send(method, params);
        if (id == 0)
            return false;
        for (;;) {
            if (!readReply(reply))
                return false;
            if (reply["id"].asUInt() == id)
                return true;
        }
    }

    // Sends a request; its id, 0 when the send failed.
    uint32_t send(const std::string& method, const Json::Value& params)
    {
        const uint32_t id = ++m_id;
        Json::Value request(Json::objectValue);
        request["method"] = method;
        request["params"] = params;
        request["id"] = id;
        request["session"] = m_session;
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        const std::string text = Json::writeString(w, request) + "\n";
        std::vector<uint8_t> message(32 + text.size());
        Bench::put32(&message[0], 32);
        std::memcpy(&message[4], "ZVIP", 4);
        Bench::put32(&message[8], uint32_t(m_session));
        Bench::put32(&message[12], id);
        Bench::put32(&message[16], uint32_t(text.size()));
        Bench::put32(&message[20], 0);
        Bench::put32(&message[24], uint32_t(text.size()));
        Bench::put32(&message[28], 0);
        std::memcpy(&message[32], text.data(), text.size());
        return Bench::sendAll(m_fd, message.data(), message.size()) ? id : 0;
    }

    // The next reply (a message with an id and no method); notifications
    // are skipped.
    bool readReply(Json::Value& reply)
    {
        for (;;) {
            std::string json;
            if (!readMessage(json))
                return false;
            Json::CharReaderBuilder r;
            std::unique_ptr<Json::CharReader> reader(r.newCharReader());
            Json::Value value;
            if (!reader->parse(json.data(), json.data() + json.size(), &value, nullptr))
                return false;
            if (value.isObject() && value.isMember("id") && value["id"].isIntegral() && !value.isMember("method")) {
                reply = value;
                return true;
            }
        }
    }

    bool login(const std::string& user, const std::string& password)
    {
        Json::Value params(Json::objectValue);
        params["clientType"] = "Bench";
        params["userName"] = user;
        params["password"] = "";
        Json::Value first;
        if (!call("global.login", params, first) || !first["session"].isIntegral())
            return false;
        m_session = first["session"].asInt();
        const std::string realm = first["params"]["realm"].asString();
        const std::string random = first["params"]["random"].asString();
        params["password"] = md5Upper(user + ":" + random + ":" + md5Upper(user + ":" + realm + ":" + password));
        params["passwordType"] = "Default";
        params["random"] = random;
        Json::Value second;
        return call("global.login", params, second) && second["result"].isBool() && second["result"].asBool();
    }

private:
    // One whole message: its JSON text.
    bool readMessage(std::string& json)
    {
        std::string payload;
        uint32_t jsonLength = 0, binaryLength = 0;
        for (uint32_t index = 0;; ++index) {
            uint8_t header[32];
            if (!Bench::readExactly(m_fd, header, sizeof header) || Bench::get32(header) != 32 ||
                std::memcmp(header + 4, "ZVIP", 4) != 0)
                return false;
            const uint32_t length = Bench::get32(header + 16);
            jsonLength = Bench::get32(header + 24);
            binaryLength = Bench::get32(header + 28);
            if (Bench::get32(header + 20) != index || length > 32768)
                return false;
            const size_t at = payload.size();
            payload.resize(at + length);
            if (!Bench::readExactly(m_fd, &payload[at], length))
                return false;
            if (payload.size() >= uint64_t(jsonLength) + binaryLength)
                break;
        }
        json.assign(payload, 0, jsonLength);
        return true;
    }

    int m_fd = -1;
    int32_t m_session = 0;
    uint32_t m_id = 0;
};

// One connection, `requests` requests of `method` in flight at once.
int pipelined(const Bench::LoadOptions& o, const std::string& method)
{
    const long requests = o.extra.count("requests") ? std::atol(o.extra.at("requests").c_str()) : 20000;
    const bool login = !o.extra.count("login") || o.extra.at("login") != "0";
    Client client;
    if (!client.connect(o.port) || (login && !client.login(o.user, o.password))) {
        std::fprintf(stderr, "rpc: the client could not connect or log in\n");
        return 1;
    }
    const double cpu0 = o.pid > 0 ? Bench::processCpuSeconds(o.pid) : -1;
    const double t0 = Bench::nowSeconds();
    std::atomic<bool> sent{true};
    std::thread writer([&] {
        const Json::Value params(Json::objectValue);
        for (long i = 0; i < requests && sent; ++i)
            sent = client.send(method, params) != 0;
    });
    long answered = 0;
    Json::Value reply;
    while (answered < requests && client.readReply(reply))
        ++answered;
    writer.join();
    const double t1 = Bench::nowSeconds();
    const double cpu1 = o.pid > 0 ? Bench::processCpuSeconds(o.pid) : -1;
    if (!sent || answered < requests) {
        std::fprintf(stderr, "rpc: %ld of %ld requests answered\n", answered, requests);
        return 1;
    }
    std::printf("rpc method=%s login=%d requests=%ld seconds=%.2f", method.c_str(), login ? 1 : 0, requests, t1 - t0);
    if (cpu0 >= 0 && cpu1 >= 0)
        std::printf(" server_cpu_us_per_request=%.1f", (cpu1 - cpu0) * 1e6 / double(requests));
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::LoadOptions o;
    o.port = 5000;
    if (!Bench::parseLoadOptions(argc, argv, "clients", o)) {
        std::fprintf(stderr, "usage: %s --port P --clients N --seconds S --user U --password W [--pid PID]\n", argv[0]);
        return 2;
    }
    if (o.extra.count("method"))
        return pipelined(o, o.extra["method"]);
    const std::string table = o.extra.count("table") ? o.extra["table"] : "General";
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, stop{false}, failed{false};
    std::atomic<uint64_t> answered{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < o.count; ++c) {
        threads.emplace_back([&] {
            Client client;
            if (!client.connect(o.port) || !client.login(o.user, o.password)) {
                failed = true;
                ++ready;
                return;
            }
            ++ready;
            while (!go && !stop)
                std::this_thread::yield();
            Json::Value params(Json::objectValue);
            params["name"] = table;
            Json::Value reply;
            while (!stop) {
                if (!client.call("configManager.getConfig", params, reply) || !reply["result"].isBool() ||
                    !reply["result"].asBool()) {
                    failed = true;
                    return;
                }
                ++answered;
            }
        });
    }
    while (ready < o.count)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (failed) {
        stop = true;
        for (auto& t : threads)
            t.join();
        std::fprintf(stderr, "rpc: a client could not connect or log in\n");
        return 1;
    }
    const double cpu0 = o.pid > 0 ? Bench::processCpuSeconds(o.pid) : -1;
    const double t0 = Bench::nowSeconds();
    const uint64_t a0 = answered;
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    const uint64_t a1 = answered;
    const double t1 = Bench::nowSeconds();
    const double cpu1 = o.pid > 0 ? Bench::processCpuSeconds(o.pid) : -1;
    stop = true;
    for (auto& t : threads)
        t.join();
    if (failed) {
        std::fprintf(stderr, "rpc: a request failed\n");
        return 1;
    }
    const double seconds = t1 - t0;
    const double requests = double(a1 - a0);
    std::printf("rpc clients=%d requests=%.0f seconds=%.2f requests_per_s=%.0f", o.count, requests, seconds,
                requests / seconds);
    if (cpu0 >= 0 && cpu1 >= 0)
        std::printf(" server_cores=%.2f server_cpu_us_per_request=%.1f", (cpu1 - cpu0) / seconds,
                    requests > 0 ? (cpu1 - cpu0) * 1e6 / requests : 0.0);
    std::printf("\n");
    return 0;
}
