// CDvripConsole: the DVRIP service's console commands "dvrip" (service
// control, network settings, users, configuration dumps, command history),
// "fstat" (frame statistics) and "encrypt" (whether TLS is offered). Each
// takes the words after the command name and answers 0, or -1 where a
// component it needs is missing; its output goes through the log.
//
// The network record (88 bytes: host name at 8, address, mask and gateway
// at 24, 28 and 32, TCP port at 66, maximum connections at 68, monitor mode
// at 82) belongs to the configuration mapping, and the transmit library's
// frame-statistics switch to the transmit layer: both are reached through
// procedures those layers install. Stateless apart from them; any thread.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

class CDvripConsole {
public:
    enum { netRecordSize = 88 };
    // Reads the network record; false when it cannot.
    typedef bool (*NetRecordGet)(uint8_t record[netRecordSize]);
    // Writes it; the mapping's result code (1 or 2: restart needed; 4, 8,
    // 32, 64: failures).
    typedef int (*NetRecordSet)(const uint8_t record[netRecordSize]);
    // The transmit library's frame-statistics switch.
    typedef int (*FrameStatProc)(int argc, char** argv);

    static void setNetRecordAccess(NetRecordGet get, NetRecordSet set);
    static void setTransmitFrameStat(FrameStatProc proc);

    static int onConsole(int argc, char** argv);
    static int OnFrameStat(int argc, char** argv);
    static int onEncryptConsole(int argc, char** argv);

    // Registers the three commands with the console component when the
    // device has one; false without it.
    static bool registerCommands();
};

} // namespace DVRIP
} // namespace Zolva
