// CRPCEncrypt: the process-wide parameter cipher of the secure JSON-RPC
// methods. A secure method hands its plain handler to secureCall, which
// decrypts the request's "params" (RSA salt -> AES key, AES content ->
// JSON), runs the handler on the decrypted copy and encrypts the reply's
// "params" with the same key. Owns its codec; the RSA keys are read once,
// from the two key-file settings, when the object is first used.
#pragma once

#include <string>

#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace Encrypt {
class CCodec;
}

namespace RPCServer {

class CRPCEncrypt {
public:
    // A service's plain method handler bound to its service:
    // (request, request binary part, reply, reply binary part) -> CallResult.
    using SecureProc = Infra::TFunction4<int, const Json::Value&, const Memory::CPacket&,
                                         Json::Value&, Memory::CPacket&>;

    // The single object, created on first use and never destroyed.
    static CRPCEncrypt* instance();

    // Key-file settings: a PEM certificate carrying the RSA public key and
    // the PEM RSA private key. Read by the first instance(); set them
    // before it. Defaults "/usr/bin/ssl/cacert.pem", "/usr/bin/ssl/privkey.pem".
    static void setKeyFiles(const std::string& certificateFile, const std::string& privateKeyFile);
    static std::string certificateFile();
    static std::string privateKeyFile();

    // Runs proc on the decrypted request. False when the request is not a
    // well-formed secure request, the salt or content cannot be decrypted,
    // proc is empty or the reply cannot be encrypted; the reply then holds
    // "result" false (and no plain "params") and the thread's last error is
    // 0x10070004, so the caller always has an answer to send.
    bool secureCall(const SecureProc& proc, const Json::Value& request,
                    const Memory::CPacket& requestExt, Json::Value& response,
                    Memory::CPacket& responseExt);

    // Scheme of a "cipher" name: RSA padding (1 PKCS #1 v1.5, 4 OAEP) and
    // AES key bytes (16, 24, 32).
    static void schemeOf(const std::string& cipher, int& padding, int& keyBytes);

private:
    CRPCEncrypt();
    ~CRPCEncrypt();

    bool internal_call(const SecureProc& proc, const Json::Value& request,
                       const Memory::CPacket& requestExt, Json::Value& response,
                       Memory::CPacket& responseExt, bool& handlerRan);

    Memory::TSharedPtr<Encrypt::CCodec> m_codec;
};

} // namespace RPCServer
} // namespace Zolva
