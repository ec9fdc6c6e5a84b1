// A service called directly, as a session calls it (last error 0x1007FFFF
// first), without a session: for tests over components of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace RPCServer {
namespace Test {

inline Json::Value J(const std::string& text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

struct Answer {
    Json::Value response;
    uint32_t error;  // the last error after the call
};

// The service made and initialized as a session holds it; Close deletes it.
template <class Svc>
class TOpenedService {
public:
    TOpenedService() : m_service(new Svc) { m_service->Init(Json::Value()); }
    ~TOpenedService() { m_service->Close(); }
    TOpenedService(const TOpenedService&) = delete;
    TOpenedService& operator=(const TOpenedService&) = delete;

    // `params` as JSON text (none when empty); `binary` bytes of 'u' as the
    // request's binary part.
    Answer call(const std::string& method, const std::string& params = std::string(), size_t binary = 0)
    {
        return send(0, method, params, binary);
    }
    // The same, with the top-level "object".
    Answer callOn(uint32_t object, const std::string& method, const std::string& params = std::string())
    {
        return send(object, method, params, 0);
    }

private:
    Answer send(uint32_t object, const std::string& method, const std::string& params, size_t binary)
    {
        Json::Value request(Json::objectValue);
        request["method"] = method;
        if (!params.empty())
            request["params"] = J(params);
        if (object != 0)
            request["object"] = object;
        Memory::CPacket in;
        if (binary > 0) {
            in = Memory::CPacket(binary);
            EXPECT_EQ(in.size(), binary);
            std::memset(in.getBuffer(), 'u', in.size());
        }
        Memory::CPacket out;
        Answer a;
        Infra::setLastError(0x1007FFFF);
        m_service->_Method_Call(request, in, a.response, out);
        a.error = Infra::getLastError();
        return a;
    }

    Svc* m_service;
};

} // namespace Test
} // namespace RPCServer
} // namespace Zolva
