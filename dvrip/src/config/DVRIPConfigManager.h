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

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

namespace Config {
struct RecordSpec;
struct TextSpec;
}  // namespace Config

struct tagLogEntryLines;
struct tagSyncChipInfo;

class CDVRIPConfigManager {
public:
    static CDVRIPConfigManager* instance();

    // get: 0 with the record filled from the store, 1 on failure (no
    // configuration manager, a table the store refuses, a refused channel or
    // conversion). channel: see RecordEngine.h (ignored for device records);
    // entries: the records of a per-channel record description, which bound the channel
    // and which -1 walks (-1: the device's channel count).
    int getRecord(const Config::RecordSpec& spec, uint8_t* record, size_t length, int channel = 0,
                  int entries = -1);
    // set: the OR of the caller words of its table writes (0 here), or 1.
    // Tables are written in the record description's table order, each once converted; a later
    // failure leaves the tables written before it.
    int setRecord(const Config::RecordSpec& spec, const uint8_t* record, size_t length, int channel = 0,
                  int entries = -1);
    int getText(const Config::TextSpec& spec, std::string& text);
    int setText(const Config::TextSpec& spec, std::string_view text);

    // The device's web page for the connection with this sequence id:
    // "http://<address of the default interface>:<web port>/config/index.htm?"
    // and the Base64 text of "username=<user>&password=<password>" of the
    // connection's login. 0 with the address; -1 when the connection has
    // no login or a table or member is missing (the text may then hold the
    // part built so far). The address carries the password: never log it.
    int getURLInfo(uint32_t sequence, std::string& address);

    // --- display, maintenance and device-information records ---
    // GUI record of type 8 (96 bytes).
    int getGUISetConfig(uint8_t* record, size_t length);
    int setGUISetConfig(const uint8_t* record, size_t length);
    // The channel titles of command 0xA8, "&&" between two, into a buffer
    // of *length bytes (zeroed first). The text is cut to the buffer (then
    // without a terminating zero); *length becomes its length when shorter.
    // channel -1: every entry of "VideoIn"; else that entry's title alone.
    int getChannelTitleConfig(char* buffer, int channel, int* length);
    // Auto-maintenance record of type 18 (24 bytes).
    int getAutoMaintainConfig(uint8_t* record, size_t length);
    int setAutoMaintainConfig(const uint8_t* record, size_t length);
    // Custom titles of type 44: 960 bytes per channel, channel -1 for all N
    // one after another. A query fills only the channels and titles that
    // "VideoWidget" has; a change writes all eight titles of each.
    int getOSDConfig(uint8_t* buffer, size_t length, int channel);
    int setOSDConfig(const uint8_t* buffer, size_t length, int channel);
    // Machine record of type 46 (256 bytes).
    int getMachineConfig(uint8_t* record, size_t length);
    int setMachineConfig(const uint8_t* record, size_t length);
    // Sync-chip information of type 16: 1 filled, 0 (untouched) when the
    // encoder or video input of channel 0 is missing.
    int getSyncChipChannelsInfo(tagSyncChipInfo& info);
    // The information of the storage device whose "PhysicNo" is `physicNo`
    // (the first of the device list); false when none has it.
    bool getDeviceInfo(int physicNo, Json::Value& out);
    // The shortest "FileHoldTime" of the "StorageGroup" table; false when no
    // group has one.
    bool getShortestStorageGroupFileHoldTime(int32_t& out);

    // --- log text of the DVRIP log query (LogItemText.h) ---
    // Appends the entries of `items` (typed by name, rendered through the
    // locale) to `text`; `count` loses one for every item that is not sent.
    // -1 without a locale component (nothing appended).
    int parseLogItem(const Json::Value& items, std::string& text, int& count);
    // The same for items that carry the DVRIP code and plain texts; 0.
    int parseLogItem2(const Json::Value& items, std::string& text, int& count);
    // The copy of a log detail with member names and words translated.
    void RecursionInfo(const Json::Value& in, Json::Value& out);
    // A text with its words translated and every `name` cut out; false
    // without a locale component.
    bool translateSingle(const Json::Value& in, const std::string& name, Json::Value& out);
    // Appends the rendering of a (translated) detail; -1 when it meets an
    // object without a locale component.
    int getLogDetailString(const Json::Value& value, std::string& text);
    int appendLogEntry(const tagLogEntryLines& lines, std::string& text);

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
