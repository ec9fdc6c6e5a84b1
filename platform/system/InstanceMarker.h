// CInstanceMarker: the single-instance marker of a program, by key
// ("Vellicor" for the device, "Vistrel" for the launcher).
//
// The marker is an exclusive flock on "<key>.lock" in $XDG_RUNTIME_DIR (or
// "/tmp/<key>-<uid>.lock" without one). The kernel drops the lock when the
// holder ends in any way, kill -9 included, so a dead holder never blocks
// the next start. Not thread-safe; one object per process and key.
#pragma once

#include <string>

namespace Zolva {
namespace Platform {

class CInstanceMarker {
public:
    explicit CInstanceMarker(const std::string& key);
    ~CInstanceMarker();

    // Tries to take the marker: true when this object now holds it (or held
    // it already), false when another process holds it or the lock file
    // cannot be opened safely.
    bool acquire();
    void release();
    bool held() const { return m_fd >= 0; }

    // Where the marker of a key lives.
    static std::string pathFor(const std::string& key);

    CInstanceMarker(const CInstanceMarker&) = delete;
    CInstanceMarker& operator=(const CInstanceMarker&) = delete;

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace Platform
} // namespace Zolva
