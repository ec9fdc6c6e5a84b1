// CCodec: applies the cipher to the members of JSON-RPC messages: the RSA
// salt that carries the AES key, and the AES-encrypted "params" content.
// Owns its CEncrypt (shared); the RSA keys are process-wide (CEncrypt).
// Callable from any thread.
#pragma once

#include "infra/memory/SharedPtr.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace Encrypt {

class CEncrypt;

class CCodec {
public:
    // Loads the process-wide RSA keys when both file names are given.
    CCodec(const char* certificateFile, const char* privateKeyFile);
    ~CCodec();

    // Hex RSA salt -> AES key of exactly keyBytes bytes in keyOut. Returns
    // keyBytes, -1 for missing arguments or key, another negative value
    // when the salt cannot be decrypted or its plaintext is not a key of
    // that length.
    int Salt_decode(int length, const char* salt, unsigned char* keyOut, int keyBytes,
                    int padding);
    // Makes a random 16-byte key in keyOut (16 bytes) and its salt (upper-
    // case hex of the key RSA-encrypted with the public key) in saltOut
    // (saltSize bytes). Returns the salt length or a negative value.
    int Salt_encode(unsigned char* keyOut, char* saltOut, int saltSize, int padding);

    // Base64 AES-ECB content -> request["params"] (parsed JSON). 0, -1 for
    // missing arguments, -2 when it cannot be decrypted, -3 when it is not
    // JSON.
    int Content_decode(const unsigned char* key, int keyBytes, const char* content,
                       int contentLength, Json::Value& request);
    // text -> response["params"] = {"content": Base64 of its AES-ECB
    // ciphertext}. 0, -1 for missing arguments, -2 when it cannot be
    // encrypted (too long); response is then unchanged.
    int Content_encode(const unsigned char* key, int keyBytes, const char* text, int textLength,
                       Json::Value& response);

    // AES-ECB of a packet's bytes (zero padding) into a new packet `out`
    // holding the ciphertext. 0, -1 for missing arguments or an empty
    // packet, -2 when AES or the packet memory fails.
    int Packet_encode(const unsigned char* key, int keyBytes, const Memory::CPacket& in,
                      Memory::CPacket& out);
    // The reverse: `in` holds whole AES blocks; `out` gets the plaintext
    // without its trailing zero bytes.
    int Packet_decode(const unsigned char* key, int keyBytes, const Memory::CPacket& in,
                      Memory::CPacket& out);

private:
    Memory::TSharedPtr<CEncrypt> m_encrypt;
};

} // namespace Encrypt
} // namespace Zolva
