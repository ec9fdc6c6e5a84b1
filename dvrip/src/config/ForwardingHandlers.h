// The configuration types whose handlers do more than one converter call
// through a form: the PTZ, record-policy, FTP, camera-control, storage-point
// and custom-title queries and changes, the PPPoE text, the sync-chip
// record, the bandwidth of a session's dynamic links, the DSP bit-rate
// query, the Wi-Fi record, the two types a compact serves (extra capture
// and video matrix) and the reserved type 190. The rows that use them, and
// the plain forwarding rows, are in ConfigTypeTable.cpp.
//
// Query handlers append to the request's reply buffer (nothing: the frame
// answers result 2); change handlers return the result flags.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

// Type 5: 16 PTZ records of 32 bytes, filled up to the first channel that
// has none; the rest stay zero.
int queryPtzConfig(ConfigRequest& request);
int setPtzRecords(const uint8_t* records, uint32_t length);
// Type 123: 16 record-policy records of 16 bytes.
int queryRecordPolicy(ConfigRequest& request);
int setRecordPolicyRecords(const uint8_t* records, uint32_t length);
// Type 15: four sniffer records.
int getSnifferRecords(uint8_t* records, uint32_t length);
int setSnifferRecords(const uint8_t* records, uint32_t length);
// Type 37: the 8580-byte network-storage record.
int queryFtpConfig(ConfigRequest& request);
// Type 38: at most 16 records of 128 bytes are read; a change carries one
// for every channel.
int queryCamControl(ConfigRequest& request);
int changeCamControl(ConfigRequest& request);
// Types 41 (344 bytes per channel) and 44 (960 bytes per channel): a query
// answers every channel; a change names all channels (byte 24 = 0) or one
// (byte 24 = channel + 1) and carries as many records.
int queryStorageConfig(ConfigRequest& request);
int changeStorageConfig(ConfigRequest& request);
int queryOsdConfig(ConfigRequest& request);
int changeOsdConfig(ConfigRequest& request);
// Type 13: "user&&password&&address", byte 20 = 1 while PPPoE is off. The
// password leaves masked; a change that sends the mask keeps it.
int queryPppoe(ConfigRequest& request);
int changePppoe(ConfigRequest& request);
// Type 16: the 8-byte sync-chip record.
int querySyncChip(ConfigRequest& request);
// Type 20: the first four bytes of a longer extension are a bandwidth in
// bytes, handed in kilobytes to every dynamic link of the session.
int changeLinkBandwidth(ConfigRequest& request);
// Type 24: 32 bytes whose first word is "BitRateLimit".
int queryDspBitRate(ConfigRequest& request);
// Type 131/0: the 200-byte Wi-Fi record; a record the converter cannot
// build answers an empty one, a change it refuses answers "not saved".
int queryWlanConfig(ConfigRequest& request);
int changeWlanConfig(ConfigRequest& request);
// Types 12 and 30, served by the configuration compacts.
int queryExCapture(ConfigRequest& request);
int changeExCapture(ConfigRequest& request);
int queryVideoMatrix(ConfigRequest& request);
int changeVideoMatrix(ConfigRequest& request);
// Type 190: "not valid" and "not supported", echoing byte 17.
int queryReserved(ConfigRequest& request);
int changeReserved(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
