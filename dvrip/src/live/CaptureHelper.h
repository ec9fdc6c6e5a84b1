// "VideoMonitorFilter": the message filter of every DVRIP connection that
// takes the monitor requests (command 0x11) before the command dispatch.
// CCaptureHelper, the filter's data, tells snapshot requests (header byte
// 28 = 10) from stream requests, reads a stream request in its layout
// (header byte 26: 0 per channel, 1 UDP, 8 text), checks the user's right
// for each channel and starts or stops the stream helpers. A start or stop
// has no reply; a refused channel, and a start that cannot be served, get a
// refusal header.
//
// One per connection, owned by the filter record; owns the snapshot helper
// and the stream adapter, not the connection. Runs on the DVRIP
// network-service thread.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "dvrip/src/core/Filter.h"

namespace Zolva {
namespace DVRIP {

class CSnapCaptureHelper;
class CVideoCaptureAdapter;
class CVideoCaptureHelper;

class CCaptureHelper {
public:
    enum RequestMode : uint8_t {
        modePerChannel = 0,
        modeUdp = 1,
        modeText = 8,
    };
    static constexpr uint8_t commandMonitor = 0x11;
    static constexpr size_t udpRequestLength = 40;
    // Channels a per-channel request reaches.
    static constexpr int perChannelLimit = 16;

    explicit CCaptureHelper(conn* c);
    ~CCaptureHelper();
    CCaptureHelper(const CCaptureHelper&) = delete;
    CCaptureHelper& operator=(const CCaptureHelper&) = delete;

    // 0 passes the message on, 2 consumes it.
    int filterCallback(tagFilterObject* filter, tagMsgHdr* message);
    // The three layouts; `message` holds the header and its extension.
    void filterTCPMode(const uint8_t* message, size_t length);
    void filterUDPMode(const uint8_t* message, size_t length);
    void filterNoChnLimit(const uint8_t* message, size_t length);

    conn* connection() const { return m_conn; }
    CVideoCaptureAdapter* adapter() const { return m_adapter; }
    CSnapCaptureHelper* snapHelper() const { return m_snap; }

private:
    // Starts the helper; a start that fails is answered with the refusal.
    void startOrRefuse(CVideoCaptureHelper& helper, int channel);

    conn* m_conn;
    CSnapCaptureHelper* m_snap = nullptr;
    CVideoCaptureAdapter* m_adapter = nullptr;
};

// Whether the channel and stream type can be served on this device.
bool isServableStream(int channel, int streamType);
// A UDP receiver must be the address the session of `c` logged in from.
bool isSessionPeerAddress(const conn* c, const in_addr& address);

// Installs the filter on a new connection (priority 100, ahead of the
// command dispatch). 0.
int RegisterVideoMonitorFilter(conn* c);
int32_t FilterVideoMonitor(tagFilterObject* filter, tagMsgHdr* message);
// Deletes the helper tree and the record.
void VideoMonitorFilterCleanup(tagFilterObject* filter);

}  // namespace DVRIP
}  // namespace Zolva
