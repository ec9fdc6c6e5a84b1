// The filter chain of a DVRIP connection and the pre-login gate. Every
// received message passes the gate, then the connection's filters in
// ascending priority: a filter answers -1 to close the connection, 2 when
// it consumed the message, anything else to pass it on. Also the
// process-wide history of the last request headers.
//
// Runs on the network service thread only.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"

namespace Zolva {
namespace DVRIP {

struct tagFilterObject;

typedef int32_t (*FilterCallback)(tagFilterObject* filter, tagMsgHdr* message);
typedef void (*FilterCleanup)(tagFilterObject* filter);

struct tagFilterObject {
    std::string name;
    int32_t priority = 0;
    FilterCallback callback = nullptr;
    // Called when the filter is removed; frees `data` and the record.
    FilterCleanup cleanup = nullptr;
    void* data = nullptr;
    conn* c = nullptr;
};

enum FilterResult : int32_t {
    filterClose = -1,
    filterPass = 0,
    filterConsumed = 2,
};

// 0 (also when a filter with that callback already runs no later, and
// nothing was added).
int DvrNetRegisterFilter(conn* c, tagFilterObject* filter);
// 0 when removed (its cleanup was called), -1 when no filter has the name.
int DvrNetUnRegisterFilter(conn* c, const char* name);
// Removes every filter (teardown).
void DvrNetUnRegisterAllFilters(conn* c);
// The last filter result; 2 when the gate refused the message; 0 for an
// empty chain.
int DvrNetRunFilters(conn* c, tagMsgHdr* message);
// True to dispatch; false for a refused message (a command not let through
// before login, or a 0xF6 call of a session the gate refuses), whose
// connection is closed.
bool PreLoginGate(conn* c, tagMsgHdr* message);
// For a connection that is not logged in: whether the 0xF6 call whose
// header is at `header` may use the session it names (the session gate).
// One that may is that login's second link from then on (NetCoreSecondLink).
bool PreLoginF6Allowed(conn* c, const uint8_t* header);

// History of the last five request headers (0xA1 is not kept).
class CommandHistory {
public:
    static void record(const uint8_t* header);
    // The five entries, oldest first, in the console's layout.
    static std::string dump();
};

}  // namespace DVRIP
}  // namespace Zolva
