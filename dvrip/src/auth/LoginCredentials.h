// The credentials of a DVRIP login request (0xA0): the credential text of
// the extension ("user&&password", with an optional "&&rest" or a
// separator byte and "Random:..." after the password), or the two 8-byte
// header fields, and their DES coding with the key of the network settings.
//
// Pure functions on the caller's buffers; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace DVRIP {

// Size of each value buffer; a value of this many bytes or more is refused,
// so a value has at most 127 bytes and stays zero-terminated.
constexpr size_t kCredentialLimit = 128;

// Splits the credential text. user/password: zeroed buffers of
// kCredentialLimit bytes; the lengths come back in userLength and
// passwordLength. False (the reason logged) for a text without "&&" or a
// value that is too long.
bool parseUserAndPassword(const uint8_t* text, size_t length, uint8_t* user, size_t& userLength, uint8_t* password,
                          size_t& passwordLength);

// Decodes one value in place: nothing happens when its length is no
// multiple of 8; else every 8-byte block is DES-decrypted with the first
// min(keyLength, 16) key bytes (single DES up to 8 key bytes, two-key
// triple DES above).
void decodeCredential(uint8_t* value, size_t length, const uint8_t* key, size_t keyLength);

}  // namespace DVRIP
}  // namespace Zolva
