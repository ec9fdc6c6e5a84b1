// The encode record of configuration type 127 (180 bytes per channel: three
// main and three extra stream formats, two snapshot formats, compression,
// the first privacy cover and the two title overlays) as rows of the record
// engine, and the query and change of the type.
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

extern const RecordSpec kEncodeRecord;

// Fills one channel's record from the "Encode" and "VideoWidget" tables of
// `tables`; the stream part and the overlay part convert apart, so a stream
// the table describes wrongly leaves the overlays filled. 1 for a channel
// outside the device's, else 0.
int getEncodeConfig(uint8_t* record, int channel, const Json::Value& tables);
// Writes the records of `channel` (-1: every channel, 180 bytes apart) into
// "Encode" and "VideoWidget". A channel whose record does not convert (an
// unknown code, a GOP of 0 or above 150, a title rectangle above 8191)
// keeps its elements as they were and adds 0x20 (validation failed) to the
// result; the others convert. The OR of the caller words, or 1.
int setEncodeConfig(const uint8_t* records, uint32_t length, int channel);

// Query: N records (N the device's channels), zero from the first channel
// that either table lacks. Change: at least N records, surplus ignored.
int queryEncodeConfig(ConfigRequest& request);
int changeEncodeConfig(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
