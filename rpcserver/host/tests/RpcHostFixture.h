// RpcHostFixture: the program's JSON-RPC server as the service tests meet
// it. A temporary program folder holds "config1" (the account kUser with
// kPassword, stored scrambled) and "ProductDefinition.ini"; the device's
// components are registered and configured from it; the reactor pool runs;
// the secure methods' cipher uses a throw-away RSA key (certificate()).
// startHost() listens on 127.0.0.1 at a free port, and runClient() runs one
// case of a Python client (tests/pylib/rpc_session.py) against it and waits
// until the sessions it opened have closed.
//
// Each test runs in a process of its own (CTest), so the process-wide
// registry, components and cipher start fresh.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/tests/TestSupport.h"

namespace Zolva {
namespace RPCServer {

class RpcHostFixture : public ::testing::Test {
public:
    static const char* const kUser;
    static const char* const kPassword;

    // The RSA certificate and key of the process's cipher, made once by the
    // openssl tool; empty when that failed.
    static const std::string& certificate();
    static const std::string& privateKey();

protected:
    void SetUp() override;
    void TearDown() override;

    void startHost();

    // Runs `name` of the Python client `script` (a path below the source
    // folder) against the running host; its exit status, 0 when it passed.
    // The client gets --port, --user, --password, --cert, --expect (the
    // tables written), and the password in both forms as --secret.
    int runClient(const std::string& script, const std::string& name, const std::string& extra = std::string());

    // A minute for each wait: the server's threads end on their own schedule.
    template <class Pred>
    static bool waitFor(Pred pred)
    {
        return TestSupport::waitFor(pred, std::chrono::seconds(60));
    }

    LocalTest::TempDir m_dir;
    Json::Value m_tables;
    int m_port = 0;
};

} // namespace RPCServer
} // namespace Zolva
