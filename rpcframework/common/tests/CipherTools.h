// Test helpers around the openssl command-line tool: a throw-away RSA key
// pair with its certificate, and salts and contents made by openssl, so
// that the library is judged by a tool nobody here wrote.
#pragma once

#include <string>
#include <vector>

namespace CipherTools {

// Runs a shell command; its standard output, or "" with ok false when the
// command fails.
std::string run(const std::string& command, bool* ok = nullptr);

std::string toHex(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> fromHex(const std::string& hex);

// A folder of its own under the temp folder, removed at process exit.
const std::string& workDir();
// A 2048-bit RSA key ("key.pem") and a self-signed certificate
// ("cert.pem") in workDir(), made once per process.
const std::string& certFile();
const std::string& keyFile();

// Writes bytes to a new file in workDir() and returns its path.
std::string writeFile(const std::string& name, const std::string& bytes);

// Upper-case hex of `plain` RSA-encrypted with the certificate's public
// key by `openssl pkeyutl`; padding "pkcs1" or "oaep".
std::string saltFor(const std::vector<unsigned char>& plain, const std::string& padding);

// Base64 of AES-ECB(key) of text padded with zero bytes to whole blocks,
// made by `openssl enc`.
std::string contentFor(const std::vector<unsigned char>& key, const std::string& text);
// Text of a Base64 AES-ECB ciphertext decrypted by `openssl enc`, with its
// trailing zero bytes.
std::string decryptContent(const std::vector<unsigned char>& key, const std::string& base64);

} // namespace CipherTools
