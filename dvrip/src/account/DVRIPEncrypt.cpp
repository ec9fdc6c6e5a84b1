#include "dvrip/src/account/DVRIPEncrypt.h"

#include <cstdlib>
#include <string>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIP {
namespace {

enum class Direction { encrypt, decrypt };

// The cipher component's buffers are malloc'ed: the component may replace
// the one it is given by a larger one of its own.
bool runCipher(Direction direction, const uint8_t* data, uint32_t length, const char* password, const char* user,
               CABuffer& out)
{
    const bool encrypting = direction == Direction::encrypt;
    if (data == nullptr || length == 0 || password == nullptr || user == nullptr) {
        DVRIP_ERROR(encrypting ? "%s:%d,encrypt parms is wrong!\n" : "%s:%d,decrypt params is wrong!\n", __FILE__,
                    __LINE__);
        return false;
    }
    Component::TComPtr<RPCServer::IRPCCipher> cipher = Component::getLocalInstance<RPCServer::IRPCCipher>();
    if (!cipher) {
        DVRIP_INFO("%s:%d,getComponentInstance IRPCCipherPtr is failed!\n", __FILE__, __LINE__);
        return false;
    }
    // Encryption may grow the text (up to twice); decryption does not.
    const uint64_t wanted = encrypting ? 2ull * length : length;
    if (wanted > 0xFFFFFFFFull) {
        return false;
    }
    unsigned size = static_cast<unsigned>(wanted);
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (buffer == nullptr) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(data);
    const bool done = encrypting ? cipher->encrypt(text, length, password, user, &buffer, &size)
                                 : cipher->decrypt(text, length, password, user, &buffer, &size);
    bool ok = false;
    if (!done) {
        DVRIP_INFO(encrypting ? "%s:%d,rpcCipherPtr->encrypt is failed!\n" : "%s:%d,rpcCipherPtr->decrypt is failed!\n",
                   __FILE__, __LINE__);
    } else if (buffer != nullptr) {
        ok = size == 0 || out.append(buffer, size) >= 0;
    }
    std::free(buffer);
    return ok;
}

} // namespace

DVRIPEncrypt* DVRIPEncrypt::instance()
{
    static DVRIPEncrypt object;
    return &object;
}

bool DVRIPEncrypt::DVRIP_Encrypt(const uint8_t* data, uint32_t length, const char* password, const char* user,
                                 CABuffer& out)
{
    return runCipher(Direction::encrypt, data, length, password, user, out);
}

bool DVRIPEncrypt::DVRIP_Decrypt(const uint8_t* data, uint32_t length, const char* password, const char* user,
                                 CABuffer& out)
{
    return runCipher(Direction::decrypt, data, length, password, user, out);
}

} // namespace DVRIP
} // namespace Zolva
