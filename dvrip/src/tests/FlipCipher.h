// A cipher component for the tests of enciphered DVRIP payloads: it flips
// every byte, so it is its own inverse and a test client can mimic it.
#pragma once

#include <cstdlib>
#include <string>

#include "dvrip/src/tests/FakeComponent.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIPTest {

class FlipCipher : public TFake<RPCServer::IRPCCipher> {
public:
    bool run(const char* text, unsigned length, char** buffer, unsigned* size)
    {
        if (*size < length) {
            std::free(*buffer);
            *buffer = static_cast<char*>(std::malloc(length));
        }
        for (unsigned i = 0; i < length; ++i)
            (*buffer)[i] = static_cast<char>(~text[i]);
        *size = length;
        return true;
    }
    bool encrypt(const char* text, unsigned length, const std::string&, const std::string&, char** buffer,
                 unsigned* size) override
    {
        return run(text, length, buffer, size);
    }
    bool decrypt(const char* text, unsigned length, const std::string&, const std::string&, char** buffer,
                 unsigned* size) override
    {
        return run(text, length, buffer, size);
    }
};

}  // namespace DVRIPTest
}  // namespace Zolva
