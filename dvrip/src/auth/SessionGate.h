// Which JSON-RPC session (by DVRIP sequence id) a connection may use for its
// 0xF6 calls: a logged-in connection only its own; a connection that is
// not logged in (a second link of the client) only the session of a
// logged-in main connection from the same peer address. Runs on the DVRIP
// service thread (a handed-over connection's bytes too); looks the login up
// under the context lock, as other threads may.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

struct conn;

bool f6SessionAllowed(const conn* c, uint32_t session);

}  // namespace DVRIP
}  // namespace Zolva
