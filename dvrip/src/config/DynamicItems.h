// What the dynamic sub-connection items of the 0xF4 protocol use of the
// dynamic-link manager and the talk, as one table of calls so that tests
// can stand in for them.
#pragma once

#include <cstdint>
#include <string>

namespace Zolva {
namespace NetFramework {
class CSock;
}
namespace DVRIP {
struct conn;
namespace Config {

struct DynamicLinkCalls {
    int (*addConnection)(int protocol, unsigned* connId, int* port, const char* address, const int* session);
    int (*deleteConnection)(unsigned connId);
    // keepSocket 1: `join` receives the mark of the join (its socket comes
    // later, through the core).
    int (*registerSubConn)(int session, unsigned connId, NetFramework::CSock* sock, int keepSocket, uint64_t* join);
    int (*setConnOperation)(unsigned connId, int code, const std::string& request, std::string* fault);
    // The login session of a link, -1 for an unknown id.
    int (*linkSession)(unsigned connId);
    void (*pushRegSubConn)(unsigned connId, const std::string& address, int port);
    bool (*compressModes)(std::string* modes);
    int (*talkState)(int state, int format);
    // Whether the connection may join the session as its sub-connection.
    bool (*sessionAllowed)(const conn* c, unsigned session);
    bool (*supportSSL)();
    // Hands (code, text) to every dynamic link of the session.
    int (*setSessionOption)(int session, int code, const std::string& text);
};

// The session under which a connection's dynamic links are registered.
int linkSessionOf(const conn* c);

const DynamicLinkCalls& dynamicLinkCalls();
// Null restores the real ones. Not while requests run.
void setDynamicLinkCallsForTest(const DynamicLinkCalls* calls);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
