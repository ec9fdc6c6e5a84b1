#include "rpcframework/common/encrypt/Codec.h"

#include <cstring>

#include <json/value.h>
#include <openssl/crypto.h>

#include "infra/utils/JsonRead.h"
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

} // namespace Encrypt
} // namespace Zolva
