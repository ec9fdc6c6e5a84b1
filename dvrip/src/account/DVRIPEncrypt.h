// DVRIPEncrypt: the payload encryption of the DVRIP account commands. The
// account handler passes a command payload with a password and a user name;
// the work is done by the RPC cipher component, and the result is appended
// to the caller's buffer. Stateless; one process-wide object.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

class CABuffer;

class DVRIPEncrypt {
public:
    static DVRIPEncrypt* instance();

    // False (logged) for missing arguments, without a cipher component, or
    // when the component refuses; `out` is then unchanged.
    bool DVRIP_Encrypt(const uint8_t* data, uint32_t length, const char* password, const char* user,
                       CABuffer& out);
    bool DVRIP_Decrypt(const uint8_t* data, uint32_t length, const char* password, const char* user,
                       CABuffer& out);

private:
    DVRIPEncrypt() = default;
};

} // namespace DVRIP
} // namespace Zolva
