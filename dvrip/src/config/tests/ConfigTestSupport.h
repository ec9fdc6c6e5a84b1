// Small helpers of the configuration-record tests: JSON from text, JSON
// compared as text, and records written by offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/tests/ConverterTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

// Equal as JSON text (numbers of either sign kind compare by value).
inline bool same(const Json::Value& a, const Json::Value& b)
{
    return Utils::jsonWriteCompact(a) == Utils::jsonWriteCompact(b);
}

// A network application that lists one wired interface, "eth0", and the
// 3G modem.
class COneWiredInterface : public DVRIPTest::TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int getNetInterfaces(Json::Value& list) override
    {
        list = parseJson(R"([{"Name": "eth0", "Valid": true}, {"Name": "3G", "Type": "WCDMA"}])");
        return 1;
    }
};

// A record of `size` bytes filled with `fill`, written little-endian by
// offset.
struct Record {
    explicit Record(size_t size, uint8_t fill = 0) : bytes(size, fill) {}
    Record& u8(size_t at, uint8_t v)
    {
        bytes.at(at) = v;
        return *this;
    }
    Record& u16(size_t at, uint16_t v) { return u8(at, uint8_t(v)).u8(at + 1, uint8_t(v >> 8)); }
    Record& u32(size_t at, uint32_t v) { return u16(at, uint16_t(v)).u16(at + 2, uint16_t(v >> 16)); }
    Record& text(size_t at, const std::string& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            u8(at + i, static_cast<uint8_t>(s[i]));
        return *this;
    }
    uint8_t* data() { return bytes.data(); }
    size_t size() const { return bytes.size(); }
    std::vector<uint8_t> bytes;
};

// One query or change request of a type's handler, outside a connection.
struct HandlerRun {
    explicit HandlerRun(std::vector<uint8_t> extension = {}) : ext(std::move(extension)) {}

    std::vector<uint8_t> ext;
    uint8_t head[32] = {};
    uint8_t reply[32] = {};
    CABuffer replies;
    CmdsConfigUpdate operation{nullptr};
    Config::ConfigRequest request{operation, head, ext.data(), static_cast<uint32_t>(ext.size()), reply, replies, {}};
};

// What a query handler appends after its reply header (whose extension
// length must be right); empty when it appends nothing.
inline std::vector<uint8_t> queryRecords(Config::RequestHandlerFn handler)
{
    HandlerRun run;
    handler(run.request);
    if (run.replies.length() < kDvripHeaderSize)
        return {};
    EXPECT_EQ(readLE32(run.replies.data() + kHdrExtLen), run.replies.length() - kDvripHeaderSize);
    return std::vector<uint8_t>(run.replies.data() + kDvripHeaderSize, run.replies.data() + run.replies.length());
}

// A change handler's result flags; `byte24` gets the reply's byte 24.
inline int changeResult(Config::RequestHandlerFn handler, const std::vector<uint8_t>& ext, uint8_t* byte24 = nullptr)
{
    HandlerRun run(ext);
    int result = handler(run.request);
    if (byte24 != nullptr)
        *byte24 = run.reply[24];
    return result;
}

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
