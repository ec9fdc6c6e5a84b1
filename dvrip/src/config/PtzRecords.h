// The PTZ record of configuration type 5 (32 bytes per channel, 16 slots on
// the wire) as rows of the record engine. The protocol travels as its index
// in the protocol list of the channel's PTZ head, so a channel without a
// head has no record.
#pragma once

#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kPtzRecord;

// The name of a protocol index past the head's list.
extern const char kDefaultPtzProtocol[];

// Fills channel `channel`'s record from `tables`, which holds the "Ptz"
// table the caller read. 1 for a channel outside the device's, a channel
// without a PTZ head, or a parity the table does not know; else 0.
int getPTZConfig(uint8_t* record, int channel, const Json::Value& tables);
// Writes the records of `channel` (-1: the first min(16, N) channels, 32
// bytes apart) into "Ptz". A channel without a head or with an unknown
// parity code keeps its element whole and makes the result 1; the others
// convert and the table is written. The OR of the caller words, or 1.
int setPTZConfig(const uint8_t* records, uint32_t length, int channel);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
