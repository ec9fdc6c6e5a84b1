// CQueryWorkStateCompact: the device's working state for 0xA1: record
// modes ("RecordMode"), event states (the DVRIP event-state cache), the
// mobile network (NetApp::INetApp), iSCSI targets (Storage::IStorage) and
// the device behind a remote channel ("RemoteDevice" and the logic device
// manager).
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include "dvrip/src/compact/IQueryWorkStateCompact.h"

namespace Zolva {
namespace DVRIP {

class CQueryWorkStateCompact : public Zolva2ProtocolCompact::IQueryWorkStateCompact {
public:
    // getEventState writes at most this many bytes.
    static constexpr uint32_t maxEventStates = 1024;

    void destroy() override {}
    Infra::CVersion getVersion() override;

    bool getRecordState(uint8_t* buffer, uint32_t& length) override;
    bool getEventState(uint8_t* buffer, uint32_t& length) override;
    bool getMobileNetInfo(const void* request, uint8_t* buffer) override;
    bool getExtraRecordState(uint8_t* buffer, uint32_t& length) override;
    bool getISCSITargets(std::vector<std::string>& names) override;
    bool getRemoteDeviceInfo(int32_t channel, Zolva2ProtocolCompact::RemoteDeviceInfo& info) override;

private:
    bool readRecordState(uint8_t* buffer, uint32_t& length, const char* member);
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::IQueryWorkStateCompact" for "Local").
void initQueryWorkStateCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
