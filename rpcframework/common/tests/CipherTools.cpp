#include "rpcframework/common/tests/CipherTools.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace CipherTools {

std::string run(const std::string& command, bool* ok)
{
    int rc = -1;
    std::string out = Zolva::TestSupport::runCommand(command, &rc);
    if (ok != nullptr)
        *ok = rc == 0;
    return rc == 0 ? out : std::string();
}

std::string toHex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

namespace {

void makeKeys()
{
    static bool made = false;
    if (made)
        return;
    bool ok = false;
    run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=vellicor-test -days 2 -keyout '" +
            workDir() + "/key.pem' -out '" + workDir() + "/cert.pem' 2>/dev/null",
        &ok);
    if (!ok)
        throw std::runtime_error("openssl req failed");
    made = true;
}

std::string hexOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return toHex(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

int g_fileCounter = 0;

} // namespace

const std::string& workDir()
{
    // Removed when the test program ends (through quick_exit: no static
    // destructor runs).
    static const Zolva::TestSupport::CTempDir* dir = [] {
        auto* made = new Zolva::TestSupport::CTempDir("rpccipher");
        std::at_quick_exit([] { delete dir; });
        return made;
    }();
    if (dir->path().empty())
        throw std::runtime_error("mkdtemp failed");
    return dir->path();
}

const std::string& certFile()
{
    makeKeys();
    static const std::string path = workDir() + "/cert.pem";
    return path;
}

const std::string& keyFile()
{
    makeKeys();
    static const std::string path = workDir() + "/key.pem";
    return path;
}

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = workDir() + "/" + std::to_string(++g_fileCounter) + "-" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string saltFor(const std::vector<unsigned char>& plain, const std::string& padding)
{
    const std::string in = writeFile("salt.bin", std::string(plain.begin(), plain.end()));
    const std::string out = in + ".enc";
    bool ok = false;
    run("openssl pkeyutl -encrypt -certin -inkey '" + certFile() +
            "' -pkeyopt rsa_padding_mode:" + padding + " -in '" + in + "' -out '" + out + "'",
        &ok);
    if (!ok)
        throw std::runtime_error("openssl pkeyutl failed");
    return hexOfFile(out);
}

namespace {

std::string cipherName(size_t keyBytes)
{
    return "-aes-" + std::to_string(keyBytes * 8) + "-ecb";
}

} // namespace

std::string contentFor(const std::vector<unsigned char>& key, const std::string& text)
{
    std::string padded = text;
    padded.resize((text.size() + 15) / 16 * 16, '\0');
    const std::string in = writeFile("content.txt", padded);
    bool ok = false;
    std::string out = run("openssl enc " + cipherName(key.size()) + " -nopad -K " + toHex(key) +
                              " -base64 -A -in '" + in + "'",
                          &ok);
    if (!ok)
        throw std::runtime_error("openssl enc failed");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string decryptContent(const std::vector<unsigned char>& key, const std::string& base64)
{
    const std::string in = writeFile("reply.b64", base64 + "\n");
    bool ok = false;
    std::string out = run("openssl enc -d " + cipherName(key.size()) + " -nopad -K " +
                              toHex(key) + " -base64 -A -in '" + in + "'",
                          &ok);
    if (!ok)
        throw std::runtime_error("openssl enc -d failed");
    return out;
}

} // namespace CipherTools
