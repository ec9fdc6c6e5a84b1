// Helpers for every test program: waiting for a condition instead of
// sleeping a fixed time, and a temporary folder that cleans up after itself.
// Header-only, so any test program includes it without linking anything.
#pragma once

#include <stdlib.h>

#include <chrono>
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
// be made.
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

}  // namespace TestSupport
}  // namespace Zolva
