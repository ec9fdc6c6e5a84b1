// CVideoCaptureAdapter: the stream helpers of one DVRIP connection, one
// slot per channel (0..1023) and stream type (0..6), each filled at the
// first stream request that finds the channel's media sub-connection bound.
// Owns the helpers; doesn't own the connection. Runs on the DVRIP
// network-service thread.
#pragma once

#include <vector>

namespace Zolva {
namespace DVRIP {

struct conn;
class CVideoCaptureHelper;

class CVideoCaptureAdapter {
public:
    static constexpr int maxChannels = 1024;
    static constexpr int maxStreamTypes = 7;

    explicit CVideoCaptureAdapter(conn* c);
    ~CVideoCaptureAdapter();
    CVideoCaptureAdapter(const CVideoCaptureAdapter&) = delete;
    CVideoCaptureAdapter& operator=(const CVideoCaptureAdapter&) = delete;

    // Whether (channel, stream type) has a slot at all.
    static bool hasSlot(int channel, int streamType);
    // The slot's helper, made when the channel's media sub-socket is bound;
    // null without a slot or a bound socket.
    CVideoCaptureHelper* getCaptureHelper(int channel, int streamType);
    // Queues the refusal header on the main connection.
    void sendRefuse(int channel);

private:
    CVideoCaptureHelper*& slot(int channel, int streamType);

    conn* m_conn;
    std::vector<CVideoCaptureHelper*> m_helpers;
};

}  // namespace DVRIP
}  // namespace Zolva
