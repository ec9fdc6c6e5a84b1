// A logged-in DVRIP connection over a socket pair with the device
// information handler installed, for the query tests: requests go in, the
// replies come back as bytes. The local device components are there (the
// test registers fakes over them), and a product-definition box whose
// items the test sets.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {

using Bytes = std::vector<uint8_t>;

// A product-definition box that knows the items of `items` (and, when
// `serial`/`type` are set, answers them).
class FakeBox : public DVRIPTest::TFake<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        value = items.isMember(name) ? items[name] : Json::Value();
        return true;
    }
    bool getSerialNo(std::string& serial) override
    {
        serial = this->serial;
        return true;
    }
    bool getDeviceType(std::string& type) override
    {
        type = this->type;
        return !type.empty();
    }
    Json::Value items{Json::objectValue};
    std::string serial = "SN-1";
    std::string type;
};

class QueryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTest::initLocalDevice(m_dir, 0);
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>("QueryRights",
                                                                      [](const char*) { return true; });
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_session, "QueryRights"));
        setCompatHandlerMaker(compatSlotDVRInfo, &makeDVRInfo);
        m_conn = std::make_unique<CoreTest::PairConn>();
        m_conn->c->loggedIn = 1;
        m_conn->c->context = &m_session;
        RegisterCompatFilter(m_conn->c);
    }
    void TearDown() override { m_conn.reset(); }

    // Sends the requests, runs the connection's read step, returns what
    // came back.
    Bytes exchange(std::initializer_list<Bytes> requests)
    {
        size_t total = 0;
        for (const Bytes& m : requests) {
            CoreTest::writeAll(m_conn->peer, m);
            total += m.size();
        }
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(total));
        NetCoreIoProcess(m_conn->c);
        return CoreTest::readSome(m_conn->peer, 100);
    }

    // 0xA4 with a sub-type (and optional header bytes and text).
    Bytes sysInfo(uint8_t subType, std::initializer_list<std::pair<int, uint8_t>> more = {},
                  const std::string& text = std::string())
    {
        Bytes m = CoreTest::message(0xA4, text, more);
        m[8] = subType;
        return exchange({m});
    }

    // The data of a sub-type's reply, after checking its header: 0xB4,
    // the version byte, the sub-type and a length that matches.
    Bytes sysInfoData(uint8_t subType, std::initializer_list<std::pair<int, uint8_t>> more = {},
                      const std::string& text = std::string())
    {
        Bytes reply = sysInfo(subType, more, text);
        EXPECT_GE(reply.size(), kDvripHeaderSize);
        if (reply.size() < kDvripHeaderSize)
            return Bytes();
        EXPECT_EQ(reply[0], 0xB4);
        EXPECT_EQ(reply[3], 0x68);
        EXPECT_EQ(reply[8], subType);
        EXPECT_EQ(readLE32(reply.data() + 4), reply.size() - kDvripHeaderSize);
        return Bytes(reply.begin() + kDvripHeaderSize, reply.end());
    }

    static std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

    // A reply header: byte 3 = 0x68 and the bytes given.
    static Bytes header(std::initializer_list<std::pair<int, uint8_t>> bytes, uint32_t length = 0)
    {
        Bytes h(kDvripHeaderSize, 0);
        h[3] = 0x68;
        for (auto& b : bytes)
            h[static_cast<size_t>(b.first)] = b.second;
        writeLE32(h.data() + 4, length);
        return h;
    }

    static Bytes concat(const Bytes& a, const Bytes& b)
    {
        Bytes out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }

    CoreTest::TempWorkDir m_dir;
    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_session;
    std::unique_ptr<CoreTest::PairConn> m_conn;
};

}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
