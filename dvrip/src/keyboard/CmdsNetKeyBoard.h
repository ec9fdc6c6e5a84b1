// CmdsNetKeyBoard: a network control keyboard (0x98). Each message carries
// one 8-byte keyboard frame in header bytes 15..22: a key, a PTZ action, a
// switch between key and PTZ mode, the choice of the PTZ channel, or the
// keyboard's login and logout. Keys become input of the PC (human-input
// component), PTZ actions commands of the channel's PTZ head, the login a
// login of a keyboard client with the credentials of the DVRIP session;
// only the login is answered.
//
// The mode (PTZ at start) and the PTZ channel (1 at start) are shared by
// every connection, so only logged-in connections may touch them; keys and
// PTZ actions also need the PTZ right.
//
// One per connection, made on its first 0x98 and deleted with it; runs on
// the DVRIP service thread. Holds the keyboard client of its logins.
#pragma once

#include <cstdint>

#include "dvrip/src/core/CommandOperation.h"
#include "dvrip/src/compact/PtzTransform.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace Component {
class IClient;
}

namespace DVRIP {

class CmdsNetKeyBoard : public CCommandOperation {
public:
    // Where PTZ actions go: CPtzTransform, or a test's own.
    class IPtzTarget {
    public:
        virtual bool start(int channel, const PtzCommand& command) = 0;
        virtual bool stop(int channel, const PtzCommand& command) = 0;

    protected:
        ~IPtzTarget() = default;
    };
    // Null puts CPtzTransform back.
    static void setPtzTarget(IPtzTarget* target);

    static constexpr int frameSize = 8;
    // The frame's first byte in the header.
    static constexpr size_t frameOffset = 15;

    explicit CmdsNetKeyBoard(conn* c);
    ~CmdsNetKeyBoard() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // 0x90, 0xFF and the sum of bytes 0..6 in byte 7.
    static bool frameValid(const uint8_t* frame);
    // The virtual key of an ordinary key code; -1 for a code without one.
    static int virtualKeyOf(uint8_t code);
    // The PTZ command of a frame in PTZ mode with tilt and pan speeds;
    // false for a code without a command.
    static bool ptzCommandOf(const uint8_t* frame, int tilt, int pan, PtzCommand& command);

    // The shared mode (1 PTZ) and PTZ channel.
    static int32_t ptzMode();
    static int32_t ptzChannel();

private:
    void onKeyFrame(const uint8_t* frame);
    void injectKey(const uint8_t* frame);
    void OnNKBDPtzCtrl(const uint8_t* frame, int channel);
    void NetKeyBoardLogin(const uint8_t* frame);

    Component::TComPtr<Component::IClient> m_keyboard;
};

COperation* makeNetKeyBoard(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
