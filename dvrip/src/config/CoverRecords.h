// The privacy covers of configuration type 34: a 32-byte head (channel,
// count) and one 52-byte record per element of "VideoWidget"[ch]."Covers",
// the cover record as rows of the record engine, and the query and change
// of the type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

// One cover, converted against a table "Cover" that holds the element.
extern const RecordSpec kCoverRecord;

// Fills the head (channel, count) and one record per element of the
// channel's "Covers" in `table` (the "VideoWidget" table), the covers that
// are off included, at most `count` and 255; `covers` holds coversLength
// bytes. 0, or -1 for a null head or covers too short for the records.
int getVideoCoverConfig(uint8_t* head, uint8_t* covers, size_t coversLength, int channel, const Json::Value& table,
                        int count);
// Replaces the channel's "Covers" by the head's count of records. The
// caller word; -1 for a null head or covers or fewer bytes than the count
// needs; 1 without the configuration manager or when "VideoWidget" cannot
// be read or has no entry for the channel (nothing is written then).
int setVideoCoverConfig(const uint8_t* head, const uint8_t* covers, size_t coversLength, int channel);

// Query: the channel of request byte 17 (from 1); a channel it cannot
// serve gets the reply header alone with result 0. Change: the channel of
// extension byte 0 (from 1..N, else 0x20), an extension of exactly
// 32 + 52 x its count byte (else 4).
int queryCoverConfig(ConfigRequest& request);
int changeCoverConfig(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
