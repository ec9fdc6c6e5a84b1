// The camera-control record of configuration type 38 (128 bytes per
// channel: exposure, backlight, day/night, mirror and flip, rotation,
// white balance, gains, iris, flash, external sync and the night profile)
// as rows of the record engine, and the white-balance query of type 200.
#pragma once

#include <cstdint>

#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

extern const RecordSpec kCamControlRecord;
extern const RecordSpec kNightOptionsRecord;
// "Disable" 0 ... "Custom" 7: codes equal the rows' positions.
extern const NameValue kWhiteBalanceNames[];

// Fills `count` records (128 bytes apart) from "VideoInOptions"; only
// channel -1 is served. 0, or 1 for a null record, another channel, a
// short buffer or a table the store refuses.
int getCamControlConfig(uint8_t* records, uint32_t length, int channel, int count);
// Writes the records of all N channels into "VideoInOptions"; only
// channel -1 is served. A rotation above 2 or a white-balance or signal
// code the tables lack in any record rejects the whole request with 32
// (validation failed) and writes nothing; so do a null record and another
// channel. 1 without the table, else the caller word.
int setCamControlConfig(const uint8_t* records, uint32_t length, int channel);

// Query of type 200: 44 bytes whose word 4 is the white balance's code, -1
// when it has none the table knows.
int queryWhiteBalance(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
