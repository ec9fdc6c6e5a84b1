// CCtrlIFrameCompact: asks a channel's encoder (Media::IDevVideoEnc) for an
// I-frame (0x80). This device's encoders do not take the request, so it
// answers false.
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include "dvrip/src/compact/ICtrlIFrameCompact.h"

namespace Zolva {
namespace DVRIP {

struct CtrlIFrameRequest {
    int32_t channel;
    int32_t stream;
};

class CCtrlIFrameCompact : public Zolva2ProtocolCompact::ICtrlIFrameCompact {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override;

    // record: little-endian 32-bit words channel, stream.
    bool ctrlIFrame(const uint8_t* record) override;
    // False for a channel outside the device.
    bool ctrlIFrame(const CtrlIFrameRequest& request);
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::ICtrlIFrameCompact" for "Local").
void initCtrlIFrameFactory();

}  // namespace DVRIP
}  // namespace Zolva
