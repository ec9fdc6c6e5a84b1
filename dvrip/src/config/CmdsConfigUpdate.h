// CmdsConfigUpdate: the configuration commands of one DVRIP connection:
// binary configuration query (0xA3) and change (0xC1) by configuration type,
// 0x81 (accepted, no reply), 0xA7 and 0xCF (not supported, no reply), and
// through its message rows the local-alarm, time, channel-title, MAC, text
// parameter and JSON configuration commands (ConfigCommand.h).
//
// One per connection, made on its first configuration command and deleted
// with it; runs on the DVRIP service thread and uses the process-wide reply
// buffer without a lock. Handlers in other files reach the request and the
// reply through the public accessors below.
#pragma once

#include <cstdint>

#include "dvrip/src/core/CommandOperation.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace Media {
class IDevAudioEnc;
}

namespace DVRIP {

class CUserHelper;

class CmdsConfigUpdate : public CCommandOperation {
public:
    explicit CmdsConfigUpdate(conn* c);
    ~CmdsConfigUpdate() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // 0xA3: 0 once a reply was sent; -1 without a request.
    int OnQueryConfig();
    // 0xC1: the send result of the reply.
    int OnModifyConfig();
    // Appends the query reply header with extension length 0 and byte 19 =
    // result to the shared reply buffer.
    int resetQueryReply(uint8_t result);

    // For the handlers of the message rows (besides extension() and
    // resetReplyHead() of the base).
    const uint8_t* requestHead() const { return m_pDVRIPHead; }
    uint8_t* replyHead() { return m_sendHead; }
    int sendReply(const void* data, uint32_t length);
    int sendReplyHead();
    // The 0x24 reply: request bytes 0 and 8, the result in byte 9 and the
    // current local time in bytes 16..21.
    int sendTimeReply(uint8_t result);
    conn* connection() const { return m_OprConn; }
    CUserHelper* user() { return GetOperator(); }
    // The id of the backup task started on this connection; -1 when none.
    int32_t& backupTask() { return m_backupTask; }
    // The talkback encoder: looked up by the first talkback change and kept
    // until the connection goes.
    Component::TComPtr<Media::IDevAudioEnc>& audioEncoder() { return m_audioEncoder; }

    // The 32-byte reply to a request that the rights check refused; false
    // for the commands that are refused without a reply (0xC6, 0x81, 0xD0).
    static bool refusalReply(const uint8_t* request, uint8_t* reply);
    // The time reply of a request with the given result.
    static void timeReply(const uint8_t* request, uint8_t result, uint8_t* reply);

private:
    int32_t m_backupTask = -1;
    Component::TComPtr<Media::IDevAudioEnc> m_audioEncoder;
};

COperation* makeConfigUpdate(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
