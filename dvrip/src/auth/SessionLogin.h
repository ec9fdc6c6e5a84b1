// The session user's login as the DVRIP commands use it (the user-helper
// login): builds the login record, lets the local client check it with the
// user manager and keeps the result in the connection's CUserHelper.
//
// Runs on the DVRIP service thread; keeps no state of its own beyond a
// process-wide login counter.
#pragma once

#include <string>

#include "infra/component/Client.h"

namespace Zolva {
namespace DVRIP {

class CUserHelper;

// passwordType "Plain": the password as given; "Default": 32 digest
// characters of `password` (0..31 for the "Default" encryption mode, 32..63
// for "OldDigest") checked with the helper's random. On failure the
// helper's last error is the component error of the check (never 0).
// userId: the logged-in client's id, -1 on failure.
bool loginSessionUser(CUserHelper& helper, const std::string& userName, const std::string& password,
                      const char* clientType, const std::string& clientAddress, int& userId,
                      const std::string& passwordType);

// A new local client for the login record, not yet logged in, with the
// record's user name saved in it; empty when none can be made.
Component::TComPtr<Component::IClient> createLoginClient(const Component::ServerInfo& record);

}  // namespace DVRIP
}  // namespace Zolva
