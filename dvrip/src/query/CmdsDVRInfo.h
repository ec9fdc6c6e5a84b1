// CmdsDVRInfo: the device-information queries of one DVRIP connection:
// work state (0xA1), logs (0xA2), system information by sub-type (0xA4),
// record files (0xA5), encode options (0x83), and the frame of the
// alarm-state, PTZ-protocol and event-subscription queries (0x82, 0xCD,
// 0x68): their rights step and refusal replies.
//
// One per connection, made on its first query and deleted with it; runs on
// the DVRIP service thread, which also owns the shared reply buffer that
// its replies are built in. Keeps its record-file finder between requests,
// so that a record-file query can fetch the next results of the last one.
//
// It also keeps the connection's event subscriptions (0x68) and pushes the
// subscribed events (0x69) from the threads that deliver them: the event
// centre's, a PTZ head's and the device discovery's. Those pushes touch
// only the subscription words (atomic) and buffers of their own, and every
// proc is detached, waiting for a call in progress, before anything else
// of the object goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/local/IStorage.h"
#include "dvrip/src/core/CommandOperation.h"
#include "infra/component/ComPtr.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CABuffer;

class CmdsDVRInfo : public CCommandOperation {
public:
    explicit CmdsDVRInfo(conn* c);
    ~CmdsDVRInfo() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // --- for the query handlers (query/QueryHandlers.h) ---
    // The request's 32-byte header.
    const uint8_t* request() const { return m_pDVRIPHead; }
    // The request's extension as text (without a terminator of its own).
    std::string requestText() const;
    // The reply header being built (zeroed, command and version set).
    uint8_t* replyHead() { return m_sendHead; }
    // The login session id of the connection's user; -1 without one.
    int sessionId();
    // Appends the reply header, with bytes 4..7 = length, and then the data
    // to the shared reply buffer; false when the buffer cannot hold them.
    bool appendReply(const void* data, uint32_t length);
    // Sends the shared reply buffer's bytes in one piece; nothing (and -1)
    // when it is empty.
    int sendShared();

    // The 0-based query channel of a record-file request (-1: all channels).
    static int recordQueryChannel(const uint8_t* request, int channelCount);
    // The connection's record-file finder (empty when none could be made);
    // its search runs on between requests.
    Component::TComPtr<Storage::IMediaFileFind>& finder() { return m_finder; }

    // --- event subscription (query/EventSubscription.cpp) ---
    // Codes 0..190; others are never subscribed. A change made while an
    // event is pushed counts from the next event.
    static constexpr int eventCodeCount = 191;
    bool isSubscribed(int code) const;
    void setSubscribed(int code, bool on);
    // Attaches the discovery proc to the device-discovery component and
    // starts it; false without the component.
    bool startDiscovery();
    // Stops the component and detaches the proc, when it was attached.
    void stopDiscovery();
    // Sends a 0x69 message, header and data in one piece from a buffer of
    // this call's own: `head` gets the command, version and length bytes.
    int sendEventMessage(uint8_t* head, const void* data, uint32_t length);

    // The procs (query/EventNotify.cpp): an event of the event centre
    // (code, channel, action, pass-through word, data or null), a PTZ
    // head's status, the devices found by the discovery.
    void onAppEvent(int code, int channel, int action, int word, const Json::Value* data);
    void onPTZStatus(int channel, const Json::Value& status);
    void onDeviceDiscovered(const Json::Value& list);

protected:
    // The rights checker's answer for the request and a channel counted
    // from 1 (0: none, -1: all).
    virtual bool rightsAllow(int channel);

private:
    void attachEventProcs();
    void detachEventProcs();

    Component::TComPtr<Storage::IMediaFileFind> m_finder;
    std::atomic<uint32_t> m_events[(eventCodeCount + 31) / 32] = {};
    bool m_discovery = false;
    bool m_appEventsAttached = false;
    int m_ptzChannels = 0;
};

COperation* makeDVRInfo(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
