#include "dvrip/src/config/RemoteStorageRecords.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const NameValue kNasProtocolNames[] = {{"FTP", 0}, {"SMB", 1}, {nullptr, 0}};

// Byte 11 is 1 in every query and read by no change.
bool queryMark(FieldContext& c)
{
    c.out[0] = 1;
    return true;
}

// A change reads no limits, and never writes them back.
const TableSpec kFtpTables[] = {{"NAS"}, {"RemoteStorageLimit", tableOptional | tableReadOnly}};

// Bytes 388..8579 are not converted.
const FieldSpec kFtpFields[] = {
    Field::boolean(0, 4, "NAS[0].Enable"),
    Field::ipv4(4, "NAS[0].Address"),
    Field::u16(8, "NAS[0].Port", fieldSignedJson),
    // Another protocol leaves the byte, another code the protocol.
    Field::enumeration(10, 1, "NAS[0].Protocol", kNasProtocolNames, fieldEnumLeave),
    Field::getOnly(Field::hook(11, 1, "NAS", &queryMark)),
    Field::text(12, 240, "NAS[0].Directory"),
    Field::text(252, 64, "NAS[0].UserName"),
    Field::text(316, 64, "NAS[0].Password", fieldSecret),
    Field::getOnly(Field::i32(380, "RemoteStorageLimit[0].FileLength", fieldGetIfTyped)),
    Field::getOnly(Field::i32(384, "RemoteStorageLimit[0].Interval", fieldGetIfTyped)),
};

const TableSpec kNtpTables[] = {{"NTP"}};

const FieldSpec kNtpFields[] = {
    Field::boolean(0, 1, "NTP.Enable"),
    Field::u16(2, "NTP.Port", fieldSignedJson),
    Field::text(4, 256, "NTP.Address"),
    Field::u32(260, "NTP.UpdatePeriod"),
    Field::i32(264, "NTP.TimeZone"),
};

}  // namespace

const RecordSpec kFtpRecord{"FTPConfig", 8580, kFtpTables, kFtpFields};
const RecordSpec kNtpRecord{"NTPConfig", 268, kNtpTables, kNtpFields};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
