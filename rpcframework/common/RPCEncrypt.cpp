#include "rpcframework/common/RPCEncrypt.h"

#include <openssl/crypto.h>

#include <json/value.h>

#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/encrypt/Codec.h"

namespace Zolva {
namespace RPCServer {

namespace {

// "Server internal error!"
constexpr unsigned kServerInternalError = 0x10070004;
constexpr int kMaxKeyBytes = 32;

struct KeyFiles {
    Infra::CMutex mutex;
    std::string certificate = "/usr/bin/ssl/cacert.pem";
    std::string privateKey = "/usr/bin/ssl/privkey.pem";
};

KeyFiles& keyFiles()
{
    static KeyFiles* const files = new KeyFiles;
    return *files;
}

// Zeroes the AES key when the call ends, whichever way.
struct KeyBuffer {
    unsigned char bytes[kMaxKeyBytes] = {};
    ~KeyBuffer() { OPENSSL_cleanse(bytes, sizeof(bytes)); }
};

bool isString(const Json::Value& params, const char* key)
{
    return Utils::jsonMember(params, key).isString();
}

} // namespace

CRPCEncrypt* CRPCEncrypt::instance()
{
    // A function-local static is made once even when two threads race.
    static CRPCEncrypt* const object = new CRPCEncrypt;
    return object;
}

void CRPCEncrypt::setKeyFiles(const std::string& certificateFile, const std::string& privateKeyFile)
{
    KeyFiles& files = keyFiles();
    Infra::CGuard guard(files.mutex);
    files.certificate = certificateFile;
    files.privateKey = privateKeyFile;
}

std::string CRPCEncrypt::certificateFile()
{
    KeyFiles& files = keyFiles();
    Infra::CGuard guard(files.mutex);
    return files.certificate;
}

std::string CRPCEncrypt::privateKeyFile()
{
    KeyFiles& files = keyFiles();
    Infra::CGuard guard(files.mutex);
    return files.privateKey;
}

CRPCEncrypt::CRPCEncrypt()
{
    const std::string certificate = certificateFile();
    const std::string privateKey = privateKeyFile();
    m_codec = Memory::TSharedPtr<Encrypt::CCodec>(
        new Encrypt::CCodec(certificate.c_str(), privateKey.c_str()));
}

CRPCEncrypt::~CRPCEncrypt() = default;

void CRPCEncrypt::schemeOf(const std::string& cipher, int& padding, int& keyBytes)
{
    padding = 1;
    if (cipher.find("AES") == std::string::npos && cipher.find("ROAE") != std::string::npos)
        padding = 4;
    keyBytes = 16;
    if (cipher.find("-128") != std::string::npos)
        keyBytes = 16;
    else if (cipher.find("-192") != std::string::npos)
        keyBytes = 24;
    else if (cipher.find("-256") != std::string::npos)
        keyBytes = 32;
}

bool CRPCEncrypt::secureCall(const SecureProc& proc, const Json::Value& request,
                             const Memory::CPacket& requestExt, Json::Value& response,
                             Memory::CPacket& responseExt)
{
    bool handlerRan = false;
    if (internal_call(proc, request, requestExt, response, responseExt, handlerRan))
        return true;
    // Never leave the peer without an answer, and never hand out in clear
    // what was meant to travel encrypted.
    if (!response.isObject())
        response = Json::Value(Json::objectValue);
    if (handlerRan)
        response.removeMember("params");
    response["result"] = false;
    Infra::setLastError(kServerInternalError);
    return false;
}

bool CRPCEncrypt::internal_call(const SecureProc& proc, const Json::Value& request,
                                const Memory::CPacket& requestExt, Json::Value& response,
                                Memory::CPacket& responseExt, bool& handlerRan)
{
    const Json::Value& params = Utils::jsonMember(request, "params");
    if (!m_codec || !params.isObject() || !isString(params, "salt") ||
        !isString(params, "content") || !isString(params, "cipher") || proc.empty())
        return false;

    int padding = 1;
    int keyBytes = 16;
    schemeOf(params["cipher"].asString(), padding, keyBytes);

    KeyBuffer key;
    const std::string salt = params["salt"].asString();
    if (m_codec->Salt_decode(static_cast<int>(salt.size()), salt.c_str(), key.bytes, keyBytes,
                             padding) < 0) {
        INFRA_LOG(Infra::printLevelError, this, "CRPCEncrypt::internal_call Salt_decode error!\n");
        return false;
    }

    Json::Value plainRequest = request;
    const std::string content = params["content"].asString();
    if (m_codec->Content_decode(key.bytes, keyBytes, content.c_str(),
                                static_cast<int>(content.size()), plainRequest) < 0) {
        INFRA_LOG(Infra::printLevelError, this,
                  "CRPCEncrypt::internal_call Content_decode error!\n");
        return false;
    }

    handlerRan = true;
    proc(plainRequest, requestExt, response, responseExt);

    const Json::Value& replyParams = Utils::jsonMember(response, "params");
    if (!replyParams.empty()) {
        const std::string text = Utils::jsonWriteCompact(replyParams);
        if (m_codec->Content_encode(key.bytes, keyBytes, text.c_str(),
                                    static_cast<int>(text.size()), response) < 0) {
            INFRA_LOG(Infra::printLevelError, this,
                      "CRPCEncrypt::internal_call Content_encode error!\n");
            return false;
        }
    }
    return true;
}

} // namespace RPCServer
} // namespace Zolva
