// Helpers for every test program: waiting for a condition instead of
// sleeping a fixed time, a temporary folder that cleans up after itself,
// running an outside tool, and a throw-away TLS certificate.
// Header-only, so any test program includes it without linking anything.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace Zolva {
namespace TestSupport {

// Polls `condition` every `step` until it holds or `timeout` has passed, then
// asks once more; true when it held. Time-outs are generous: a loaded
// machine must not turn a slow pass into a failure.
template <class F>
bool waitFor(F&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(30),
             std::chrono::milliseconds step = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(step);
    }
    return condition();
}

// A fresh folder "<prefix>XXXXXX" below $TMPDIR (else /tmp), removed with
// everything in it when the object goes. path() is empty when it could not
// be made. Test programs end through quick_exit, which destroys no static
// object: a folder kept for a whole program is removed by a handler given
// to at_quick_exit.
class CTempDir {
public:
    explicit CTempDir(const std::string& prefix = "vl_test_")
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
        if (::mkdtemp(tmpl.data()) != nullptr)
            m_path = tmpl;
    }
    ~CTempDir()
    {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command and answers its standard output; `exitCode` gets its
// exit status, or -1 when it could not run or ended by a signal.
inline std::string runCommand(const std::string& command, int* exitCode = nullptr)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        if (exitCode != nullptr)
            *exitCode = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    if (exitCode != nullptr)
        *exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A self-signed certificate for "localhost" (valid two days) and its key,
// written by the openssl tool as "cacert.pem" and "privkey.pem" in `dir`:
// the names the device's TLS side loads. `key` is openssl's -newkey
// argument. True when it worked.
inline bool makeTestCertificate(const std::string& dir,
                                const std::string& key = "ec -pkeyopt ec_paramgen_curve:prime256v1")
{
    int rc = -1;
    runCommand("openssl req -x509 -newkey " + key + " -nodes -days 2 -subj /CN=localhost -keyout '" + dir +
                   "/privkey.pem' -out '" + dir + "/cacert.pem' >/dev/null 2>&1",
               &rc);
    return rc == 0;
}

}  // namespace TestSupport
}  // namespace Zolva
