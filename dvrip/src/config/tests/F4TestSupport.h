// A logged-in connection with the configuration handler for the tests of
// the 0xF4 items and the other commands of the handler, and the exchange of
// one request with it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

class F4ConnectionTest : public ::testing::Test {
protected:
    // A fresh logged-in connection whose user holds what `allowed` grants.
    void openConnection(const char* clientClass, DVRIPTest::CRightsClient::Rule allowed)
    {
        m_clients.reset();
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>(clientClass, allowed);
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_session, clientClass));
        setCompatHandlerMaker(compatSlotConfigUpdate, &makeConfigUpdate);
        m_conn = std::make_unique<CoreTest::PairConn>();
        m_conn->c->loggedIn = 1;
        m_conn->c->context = &m_session;
        RegisterCompatFilter(m_conn->c);
    }

    // Sends one message of any command; what came back (empty without a
    // reply).
    std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& m)
    {
        CoreTest::writeAll(m_conn->peer, m);
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(m.size()));
        NetCoreIoProcess(m_conn->c);
        return CoreTest::readSome(m_conn->peer, 200);
    }

    // Sends one 0xF4 request; the reply's text ("<no reply>" without one)
    // and header byte 8.
    std::string exchange(const std::string& text, uint8_t* byte8 = nullptr)
    {
        std::vector<uint8_t> reply = roundTrip(CoreTest::message(0xF4, text));
        if (reply.size() < kDvripHeaderSize || reply[0] != 0xF4)
            return "<no reply>";
        EXPECT_EQ(readLE32(reply.data() + 4), reply.size() - kDvripHeaderSize);
        if (byte8 != nullptr)
            *byte8 = reply[8];
        return std::string(reply.begin() + kDvripHeaderSize, reply.end());
    }

    // A request of the method and parameter with further lines; the reply
    // from its FaultCode line on.
    std::string ask(const std::string& method, const std::string& name, const std::string& lines = std::string())
    {
        std::string text = exchange("Method:" + method + "\r\nParameterName:" + name + "\r\n" + lines + "\r\n");
        size_t fault = text.find("FaultCode:");
        return fault == std::string::npos ? text : text.substr(fault);
    }

    // Sends one message of any command; the reply's bytes (header and
    // extension), empty without one.
    std::vector<uint8_t> sendMessage(const std::vector<uint8_t>& m)
    {
        CoreTest::writeAll(m_conn->peer, m);
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(m.size()));
        NetCoreIoProcess(m_conn->c);
        std::vector<uint8_t> reply = CoreTest::readSome(m_conn->peer, 200);
        if (reply.size() >= kDvripHeaderSize) {
            EXPECT_EQ(readLE32(reply.data() + kHdrExtLen), reply.size() - kDvripHeaderSize);
        }
        return reply;
    }

    CSpyStore m_store;
    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_session;
    std::unique_ptr<CoreTest::PairConn> m_conn;
};

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
