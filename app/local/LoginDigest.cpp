#include "app/local/LoginDigest.h"

#include <cctype>

#include "app/local/DeviceIdentity.h"
#include "infra/infra3/Md5.h"

namespace Zolva {
namespace Manager {

std::string scramblePassword(std::string_view text)
{
    std::string out;
    size_t n = text.size() < kMaxPasswordLength ? text.size() : kMaxPasswordLength;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(i));
        if (c == '\0') {
            break;
        }
        out.push_back(c);
    }
    return out;
}

std::string loginRealm()
{
    return std::string("Login to ") + kDeviceSerialNo;
}

std::string md5UpperHex(std::string_view bytes)
{
    Utils::CMd5 md5;
    md5.update(bytes.data(), bytes.size());
    char hex[32];
    if (!md5.hex(hex)) {
        return std::string();
    }
    std::string out(hex, sizeof hex);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string computeLoginDigest(std::string_view user, std::string_view random,
                               std::string_view password)
{
    std::string a1;
    a1.append(user).append(":").append(loginRealm()).append(":").append(password);
    const std::string ha1 = md5UpperHex(a1);
    if (ha1.empty()) {
        return ha1;
    }
    std::string a2;
    a2.append(user).append(":").append(random).append(":").append(ha1);
    return md5UpperHex(a2);
}

} // namespace Manager
} // namespace Zolva
