// CSendShareCommData: the send-back of one serial port of a 0x20 session:
// every block the port reads goes to the client as a 0x20 message (byte 8
// the port type index, byte 9 3, byte 15 the port, byte 16 the multi-port
// flag, then the data).
//
// Made and registered by its CmdsShareCom on the DVRIP service thread;
// OnComData runs on whatever thread the serial port delivers on. The
// handler lets go of it with detachOwner, which waits for a delivery in
// progress; afterwards its blocks are dropped. A sender that the port may
// still call (its removal failed) is never freed.
#pragma once

#include <cstdint>

#include "dvrip/src/core/DvripHeader.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

class COperation;

class CSendShareCommData {
public:
    CSendShareCommData(uint32_t port, uint32_t portTypeIndex, COperation* owner, uint8_t multiPort,
                       const Component::ComSelChannelInfo& selection);

    // Attaches or detaches OnComData at the port's compact; false when the
    // compact is missing or refuses.
    bool setCallBack();
    bool removeCallBack();
    void OnComData(const uint8_t* data, int32_t length);
    // From now on nothing reaches the owner.
    void detachOwner();

    // Keeps a sender that its port may still call until the process ends.
    static void retire(CSendShareCommData* sender);

private:
    bool setDataBack(bool on);

    const uint32_t m_port;
    const uint32_t m_portType;
    const int32_t m_clientId;
    Infra::CMutex m_lock;
    COperation* m_owner;
    uint8_t m_head[kDvripHeaderSize];
};

}  // namespace DVRIP
}  // namespace Zolva
