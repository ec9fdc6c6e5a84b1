// CControlDeviceCompact: device control (0x60) carried out on the device's
// components: default tables restored through the configuration manager,
// reboot and shutdown through the magic box (1.5 s later, so that the
// reply leaves first), disks through the storage and work-directory
// components, the log, NTP time through the network application, the
// display split, address changes through the device discovery and manual
// snapshots as an event. Of these this device has the configuration
// manager, a magic box that does not reboot and an event manager that
// raises nothing; every other operation finds no component and answers
// false.
//
// One static object for the process (its destroy does nothing). Runs on
// the DVRIP service thread; the delayed reboot or shutdown runs on a timer
// worker. Owns its timer and its restore table; nothing else changes.
#pragma once

#include <map>
#include <string>

#include "dvrip/src/compact/IControlDeviceCompact.h"
#include "infra/infra3/Timer.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

// Names of the "DVRIP" settings that hold the credentials an address change
// falls back to when the remote-device manager does not know the device.
constexpr const char* kDiscoveryUserNameSetting = "DiscoveryUserName";
constexpr const char* kDiscoveryPasswordSetting = "DiscoveryPassword";
constexpr const char* kDefaultDiscoveryUserName = "admin";
constexpr const char* kDefaultDiscoveryPassword = "quelp";

using Zolva2ProtocolCompact::AddressRecordLayout;

class CControlDeviceCompact : public Zolva2ProtocolCompact::IControlDeviceCompact {
public:
    // Milliseconds between a reboot or shutdown request and its action.
    static constexpr unsigned int actionDelayMs = 1500;

    CControlDeviceCompact();
    ~CControlDeviceCompact() override;

    void destroy() override {}
    Infra::CVersion getVersion() override;

    // Restores the default of every table of `group` (31: all groups) in
    // the order of their names. A table whose default cannot be read is
    // left alone. *restartFlag becomes 1 when a restored table needs a
    // restart; once 1 it stays. True with a configuration manager.
    bool restoreConfig(int32_t group, int32_t* restartFlag) override;
    // operation 0 format, 1/2/3/5 disk group, 7 eject, on disk `disk`.
    bool ctrlHdd(int32_t operation, int32_t disk, const uint8_t* extension) override;
    bool reboot() override;
    bool shutdown() override;
    bool clearLog(int32_t unused) override;
    bool syncNTPTime() override;
    // modes: split mode, split parameter.
    bool setSplitMode(const int32_t* modes) override;
    // record: the 512-byte address record (AddressRecordLayout).
    bool modifyIpByBroadcast(const uint8_t* record) override;
    // record: 128 bytes, little-endian channel then the sequence number
    // text.
    bool trafficManualSnap(const uint8_t* record) override;

    // The credentials and ports of the remote device `uuid`, where the
    // remote-device manager knows them; the values given stay otherwise.
    static bool findDeviceInfo(const std::string& uuid, std::string& userName, std::string& password, int& port,
                               int& httpPort);

private:
    enum Action : unsigned int { actionReboot = 1, actionShutdown = 2 };

    bool scheduleAction(Action action);
    void onTimer(unsigned int action);
    static void runAction(unsigned int action);

    Infra::CTimer m_timer;
    // Configuration table name -> restore group.
    std::map<std::string, int> m_restoreTable;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::ControlDeviceCompact" for "Local").
void initControlDeviceCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
