#include "rpcframework/common/encrypt/Codec.h"

#include <climits>
#include <cstring>

#include <json/value.h>
#include <openssl/crypto.h>

#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/encrypt/Crypto.h"
#include "rpcframework/common/encrypt/Encrypt.h"

namespace Zolva {
namespace Encrypt {

CCodec::CCodec(const char* certificateFile, const char* privateKeyFile)
    : m_encrypt(new CEncrypt)
{
    if (certificateFile != nullptr && privateKeyFile != nullptr)
        m_encrypt->SetKeys(certificateFile, privateKeyFile);
}

CCodec::~CCodec() = default;

int CCodec::Salt_decode(int length, const char* salt, unsigned char* keyOut, int keyBytes,
                        int padding)
{
    if (!m_encrypt || salt == nullptr || keyOut == nullptr || keyBytes <= 0)
        return -1;
    // The plaintext may be as long as the modulus; only a key of exactly
    // the announced length is taken.
    ByteBuffer plain(CEncrypt::rsaBufferSize());
    if (!plain.valid())
        return -1;
    const int rc =
        m_encrypt->RsaPrivateDecryptHex(length, salt, plain.data(), plain.size(), padding);
    if (rc < 0)
        return rc;
    if (rc != keyBytes) {
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        return -4;
    }
    std::memcpy(keyOut, plain.data(), static_cast<size_t>(keyBytes));
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    return keyBytes;
}

int CCodec::Salt_encode(unsigned char* keyOut, char* saltOut, int saltSize, int padding)
{
    if (!m_encrypt || keyOut == nullptr || saltOut == nullptr)
        return -1;
    if (!m_encrypt->RandomKey(keyOut, 16))
        return -1;
    return m_encrypt->RsaPublicEncryptHex(16, keyOut, saltOut, saltSize, padding);
}

int CCodec::Content_decode(const unsigned char* key, int keyBytes, const char* content,
                           int contentLength, Json::Value& request)
{
    if (!m_encrypt || key == nullptr || content == nullptr ||
        !(request.isObject() || request.isNull()))
        return -1;
    ByteBuffer plain(CEncrypt::textLimit());
    if (!plain.valid())
        return -2;
    if (m_encrypt->DecryptFromBase64(key, keyBytes, contentLength, content, plain.text()) < 0)
        return -2;
    // The buffer is zero-filled and larger than any plaintext, so the text
    // ends at its first zero byte.
    const char* text = plain.text();
    Json::Value params;
    if (!Utils::jsonParse(text, text + std::strlen(text), params))
        return -3;
    request["params"] = params;
    return 0;
}

int CCodec::Content_encode(const unsigned char* key, int keyBytes, const char* text,
                           int textLength, Json::Value& response)
{
    if (!m_encrypt || key == nullptr || text == nullptr ||
        !(response.isObject() || response.isNull()))
        return -1;
    ByteBuffer out(CEncrypt::textLimit());
    if (!out.valid())
        return -2;
    if (m_encrypt->EncryptToBase64(key, keyBytes, textLength, text, out.text()) < 0)
        return -2;
    response["params"] = Json::Value(Json::objectValue);
    response["params"]["content"] = out.text();
    return 0;
}

namespace {

// Room for the result: twice the input and a terminator, and never less
// than the padded ciphertext (a short input pads up to a whole block).
Memory::CPacket packetFor(size_t length)
{
    size_t room = 2 * length + 1;
    const size_t padded = (length + 15) / 16 * 16;
    if (room < padded)
        room = padded;
    return Memory::CPacket(room);
}

typedef int (CCrypto::*AesEcbPass)(const unsigned char*, int, int, const unsigned char*, unsigned char*);

// One AES-ECB pass over a packet, either way: -1 for a missing key or
// input, -2 when the result cannot be made.
int aesPacket(AesEcbPass pass, const unsigned char* key, int keyBytes, const Memory::CPacket& in,
              Memory::CPacket& out)
{
    if (key == nullptr || !in.valid() || in.size() == 0)
        return -1;
    if (in.size() > size_t(INT_MAX / 2))
        return -2;
    Memory::CPacket result = packetFor(in.size());
    if (!result.valid())
        return -2;
    CCrypto crypto;
    const int n = (crypto.*pass)(key, keyBytes * 8, static_cast<int>(in.size()), in.getBuffer(), result.getBuffer());
    if (n < 0)
        return n == -1 ? -1 : -2;
    result.resize(static_cast<size_t>(n));
    out = result;
    return 0;
}

} // namespace

int CCodec::Packet_encode(const unsigned char* key, int keyBytes, const Memory::CPacket& in,
                          Memory::CPacket& out)
{
    if (!m_encrypt)
        return -1;
    return aesPacket(&CCrypto::AesEcbEncrypt, key, keyBytes, in, out);
}

int CCodec::Packet_decode(const unsigned char* key, int keyBytes, const Memory::CPacket& in,
                          Memory::CPacket& out)
{
    if (!m_encrypt)
        return -1;
    return aesPacket(&CCrypto::AesEcbDecrypt, key, keyBytes, in, out);
}

} // namespace Encrypt
} // namespace Zolva
