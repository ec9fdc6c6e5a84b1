// CDVRIPMagicBox: the DVRIP server's channel count N, read once from the
// device's product definition ("MaxRemoteInputChannels") and the local
// video-input count. N sizes the message-slot pool and names the general
// media sub-socket. One object per process, read-only once made.
#pragma once

#include <atomic>

namespace Zolva {
namespace DVRIP {

class CDVRIPMagicBox {
public:
    // The sub-socket table holds 1025 entries, so N is at most this.
    static constexpr int maxChannels = 1024;

    static CDVRIPMagicBox* instance();

    int getChannelCount() const;
    int getLocalChannelCount() const { return m_localCount.load(std::memory_order_relaxed); }

    // The program reads the counts once. Test support sets the counts a
    // case needs, whatever an earlier case of the same process had read
    // (clamped like read ones); the program never calls this.
    void setCountsForTest(int maxRemote, int local);

private:
    CDVRIPMagicBox();

    // Read by every thread; test support may change them while a service
    // thread reads them.
    std::atomic<int> m_maxRemote;
    std::atomic<int> m_localCount;
};

}  // namespace DVRIP
}  // namespace Zolva
