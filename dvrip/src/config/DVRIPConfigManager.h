// CDVRIPConfigManager: the converter between the JSON tables of the
// configuration store and the binary records and texts of the DVRIP
// configuration commands. It keeps no configuration: every call reads what
// it needs from the store at that moment (CConfigAccess) and converts
// through the record engine (RecordEngine.h); the per-record converters of
// the configuration types are described by rows (RecordSpec.h) rather than
// written here.
//
// One object per process; converter calls run on their caller's thread (the
// DVRIP service thread, or the console's). The nesting level belongs to the
// log-detail rendering of that thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zolva {
namespace DVRIP {

namespace Config {
struct RecordSpec;
struct TextSpec;
}  // namespace Config

class CDVRIPConfigManager {
public:
    static CDVRIPConfigManager* instance();

    // get: 0 with the record filled from the store, 1 on failure (no
    // configuration manager, a table the store refuses, a refused channel or
    // conversion). channel: see RecordEngine.h (ignored for device records).
    int getRecord(const Config::RecordSpec& spec, uint8_t* record, size_t length, int channel = 0);
    // set: the OR of the caller words of its table writes (0 here), or 1.
    // Tables are written in the spec's order, each once converted; a later
    // failure leaves the tables written before it.
    int setRecord(const Config::RecordSpec& spec, const uint8_t* record, size_t length, int channel = 0);
    int getText(const Config::TextSpec& spec, std::string& text);
    int setText(const Config::TextSpec& spec, std::string_view text);

    // The device's web page for the connection with this sequence id:
    // "http://<address of the default interface>:<web port>/config/index.htm?"
    // and the Base64 text of "username=<user>&password=<password>" of the
    // connection's login. 0 with the address; -1 when the connection has
    // no login or a table or member is missing (the text may then hold the
    // part built so far). The address carries the password: never log it.
    int getURLInfo(uint32_t sequence, std::string& address);

    int32_t& nesting() { return m_nesting; }

private:
    CDVRIPConfigManager() = default;

    int32_t m_nesting = 0;
};

// Whether a port may not be given to the DVRIP listeners: the network
// framework's reserved ports (as a 16-bit port of "0.0.0.0"), and 37777
// and 37778 as 32-bit values.
bool isReservedPort(int port);

}  // namespace DVRIP
}  // namespace Zolva
