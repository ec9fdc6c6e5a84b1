// The colour record of configuration type 126 (40 bytes per channel: two
// time sections with brightness, contrast, saturation, hue and gain) as
// rows of the record engine, and the query and change of the type, which
// always carry 16 records.
#pragma once

#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

extern const RecordSpec kColourRecord;

// Fills one channel's record from the "VideoColor" and "VideoInOptions"
// tables of `tables`. 1 for a channel outside the device's, a "VideoColor"
// that is no array or has fewer entries than the device has channels, or
// an entry without two well-formed sections; else 0.
int getColorConfig(uint8_t* record, int channel, const Json::Value& tables);

// Query: 16 records, zero where "VideoColor" has no entry. Change: exactly
// 16 records, of which channel -1 converts the first min(N, 16).
int queryColorConfig(ConfigRequest& request);
int changeColorConfig(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
