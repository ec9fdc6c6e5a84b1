// CAutoRegTask: one auto-registration task, the link of the device to one
// platform server of "DVRIP"."RegisterServer"."Servers". Polled by the
// manager's thread under the manager's task mutex; holds no lock itself.
//
// States: 1 register the registration link, 2 open minor links, 3 detect
// the platform (0xB4 every 30 s while the budget lasts), 4 wait, 5 restore
// after a configuration change, 6 disconnect, 7 delete.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/core/TcpConnector.h"

namespace Zolva {
namespace DVRIP {

class IAutoRegLinkHost;

// One server as a task uses it.
struct AutoRegServer {
    char address[64] = {}; // name or IP text; the IP text once resolved
    int32_t port = 0;
    uint8_t family = 0; // 0 IPv4, 1 IPv6
    uint8_t enable = 0;
    char deviceId[64] = {};

    void setAddress(const std::string& text);
    void setDeviceId(const std::string& text);
};

// What a task needs of its manager.
struct AutoRegContext {
    IAutoRegLinkHost* host = nullptr;
    uint64_t (*clock)() = nullptr; // milliseconds, never decreasing
    int channelCount = 0;
    // Pending minor-link requests of the dynamic sub-link manager.
    bool (*takeRegSubConn)(uint32_t& id, std::string& address, int& port) = nullptr;
    void (*addRegSubConn)(uint32_t id, const std::string& address, int port) = nullptr;
};

class CAutoRegTask {
public:
    enum State {
        registerMajor = 1,
        registerMinor = 2,
        detectPlatform = 3,
        justWait = 4,
        configRestore = 5,
        disconnect = 6,
        deleteTask = 7,
    };
    enum { detectPeriodMs = 30000, registerGapMs = 10000, initialBudget = 3 };

    explicit CAutoRegTask(int index);
    ~CAutoRegTask();
    CAutoRegTask(const CAutoRegTask&) = delete;
    CAutoRegTask& operator=(const CAutoRegTask&) = delete;

    static const char* stateName(int state);

    int state() const { return m_state; }
    // A change to 1 also zeroes the minor-link count and the last detect.
    void setState(int state);
    int index() const { return m_index; }
    const AutoRegServer& server() const { return m_server; }
    // Takes the record; the resolved address is dropped.
    void setServer(const AutoRegServer& server);
    bool hasResolvedAddress() const { return m_resolved.valid(); }
    void setResolvedAddress(const TcpAddress& address) { m_resolved = address; }
    // The record's address text, replaced by a name lookup's result.
    AutoRegServer& mutableServer() { return m_server; }

    int32_t budget() const { return m_budget; }
    void setBudget(int32_t budget) { m_budget = budget; }
    bool redirected() const { return m_redirect != 0; }
    void setRedirect(bool on) { m_redirect = on ? 1 : 0; }
    void setRegMode(uint8_t mode) { m_regMode = mode; }
    uint32_t subLinks() const { return m_regSubLinks; }

    // adjustTime: both times follow a clock that went back.
    void adjustTime(uint64_t now);
    // One poll in the current state. False when the task is to be removed.
    bool poll(const AutoRegContext& context);

private:
    void registerLink(const AutoRegContext& context);
    void registerSubLink(const AutoRegContext& context);
    void detect(const AutoRegContext& context);
    bool closeLinks(const AutoRegContext& context);
    // -1 when no connection is ready (yet), else the connected descriptor.
    int createLink(const TcpAddress& address);
    bool createSubLink(const AutoRegContext& context);
    std::string registerMessage(bool minor) const;

    int32_t m_state;
    int m_index;
    uint32_t m_regSubLinks;
    AutoRegServer m_server;
    AutoRegServer m_minorServer;
    uint8_t m_regMode;
    uint32_t m_dynamicConnId;
    CTcpConnector m_connCreater;
    TcpAddress m_resolved;
    bool m_connPending;
    int32_t m_budget;
    uint8_t m_redirect;
    uint32_t m_nextSubSeq;
    uint64_t m_lastRegister;
    uint64_t m_lastDetect;
};

} // namespace DVRIP
} // namespace Zolva
