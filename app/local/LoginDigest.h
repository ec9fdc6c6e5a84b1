// Password helpers of the device's one user.
//
// The "Password" member of the configuration table "Service" holds the
// password scrambled: byte i is XORed with i. The same routine turns it back.
// The stored form keeps at most kMaxPasswordLength characters: beyond that
// the XOR values could turn a character into a zero byte.
//
// Login digest (the "Default" password type): with the realm
// "Login to <serial>", HA1 = MD5("user:realm:password") and the digest is
// MD5("user:random:HA1"), both as 32 upper-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace Zolva {
namespace Manager {

inline constexpr size_t kMaxPasswordLength = 31;

// Scrambles a plain password for the "Service" table, or turns a stored one
// back into plain text (the operation is its own inverse). At most
// kMaxPasswordLength bytes are taken; the result stops at the first byte
// that comes out as zero.
std::string scramblePassword(std::string_view text);

// "Login to " followed by the device serial number.
std::string loginRealm();

// The login digest of user, random text and plain password; empty when no
// MD5 is available, which no login may match.
std::string computeLoginDigest(std::string_view user, std::string_view random,
                               std::string_view password);

// MD5 of the bytes as 32 upper-case hexadecimal digits; empty when no MD5 is
// available.
std::string md5UpperHex(std::string_view bytes);

} // namespace Manager
} // namespace Zolva
