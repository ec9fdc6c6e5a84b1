// CAuthorityChecker: whether the session of a DVRIP connection may run a
// request. The request becomes an operation code (OprParse.h), the code the
// rights it needs (AuthorityMap.h); "Monitor" and "Replay" are made per
// channel, and the session must hold one of the rights. An operation that
// needs no right is allowed; one that needs a right is refused when nobody
// is logged in. One checker per process, read-only once made; called on the
// network service thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dvrip/src/auth/AuthorityMap.h"
#include "dvrip/src/auth/OprParse.h"

namespace Zolva {
namespace DVRIP {

struct conn;
class CUserHelper;

class CAuthorityChecker {
public:
    static CAuthorityChecker* instance();

    // message: the 32-byte header followed by its extension (as far as
    // `length` bytes reach; the 3-argument form trusts the header's
    // extension length). channel: counted from 1; 0 when the request names
    // none, -1 for all channels (both made "*").
    bool check(conn* c, const uint8_t* message, int channel) const;
    bool check(conn* c, const uint8_t* message, size_t length, int channel) const;
    // The same for a code the caller built (0x11FFFFFF for live video).
    bool checkOperation(conn* c, uint32_t code, int channel) const;
    // One item of an 0xF4 request, by its own method and parameter name (for
    // handlers that serve several items of one request).
    bool checkF4Parameter(conn* c, const std::string& method, const std::string& parameterName,
                          int channel) const;

    // The decision for a session user (null: nobody logged in).
    bool checkUser(const CUserHelper* user, uint32_t code, int channel) const;

    const CZV2CompactOprParse& parser() const { return m_parser; }
    // The rights of a code, before channel expansion.
    std::vector<std::string> collectRights(uint32_t code) const;
    static void expandChannel(std::vector<std::string>& rights, int channel);

private:
    CAuthorityChecker() = default;

    CAuthorityMap m_map;
    CZV2CompactOprParse m_parser;
};

}  // namespace DVRIP
}  // namespace Zolva
