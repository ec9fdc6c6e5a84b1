#include "dvrip/src/auth/LoginCredentials.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dvrip/src/auth/DesCipher.h"
#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr std::string_view kSeparator = "&&";
constexpr std::string_view kRandom = "Random:";

}  // namespace

bool parseUserAndPassword(const uint8_t* text, size_t length, uint8_t* user, size_t& userLength, uint8_t* password,
                          size_t& passwordLength)
{
    // Searches run over a copy in which NUL bytes are '*'; values are cut
    // from the bytes as they came.
    std::string searched(reinterpret_cast<const char*>(text), length);
    for (char& c : searched) {
        if (c == '\0')
            c = '*';
    }
    size_t p = searched.find(kSeparator);
    if (p == std::string::npos) {
        DVRIP_WARN("%s:%d cannot prase username from request!!!\n", __FILE__, __LINE__);
        return false;
    }
    if (p >= kCredentialLimit) {
        DVRIP_WARN("%s:%d username is too long!!!\n", __FILE__, __LINE__);
        return false;
    }
    std::memcpy(user, text, p);
    userLength = p;

    size_t begin = p + kSeparator.size();
    size_t end;
    size_t q = searched.find(kSeparator, begin);
    if (q != std::string::npos) {
        end = q;
    } else {
        size_t r = searched.find(kRandom, begin);
        if (r == std::string::npos) {
            end = length;
        } else if (r < begin + 1) {
            // "Random:" right after "&&": no room for the separator byte.
            DVRIP_WARN("%s:%d passwd is too long!!!\n", __FILE__, __LINE__);
            return false;
        } else {
            end = r - 1;  // one separator byte before "Random:"
        }
    }
    size_t valueLength = end - begin;
    if (valueLength >= kCredentialLimit) {
        DVRIP_WARN("%s:%d passwd is too long!!!\n", __FILE__, __LINE__);
        return false;
    }
    std::memcpy(password, text + begin, valueLength);
    passwordLength = valueLength;
    return true;
}

void decodeCredential(uint8_t* value, size_t length, const uint8_t* key, size_t keyLength)
{
    if (length == 0 || length % 8 != 0)
        return;
    uint8_t padded[16] = {};
    size_t k = keyLength < sizeof padded ? keyLength : sizeof padded;
    if (key != nullptr)
        std::memcpy(padded, key, k);
    // The decoder takes the key length for the choice of single or triple
    // DES; the schedule uses the zero-padded key bytes.
    decryptDesBuffer(value, value, length, padded, k == 0 ? 1 : k);
}

}  // namespace DVRIP
}  // namespace Zolva
