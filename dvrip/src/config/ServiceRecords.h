// Small fixed records of the configuration commands: the iSCSI disk (type
// 142, 608 bytes, the first "NAS" entry whose "Protocol" is "ISCSI"), the
// snapshot upload interval (type 156, 256 bytes, "RemoteStorageLimit"),
// the encoder's bit-rate limit (type 24, 32 bytes, "DSPBitRateLimit") and
// the RTSP port (type 137, 64 bytes, "RTSP"). The iSCSI password leaves
// masked and a mask written back keeps it.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// Fails (1) when "NAS" has no "ISCSI" entry; a change touches only that
// entry.
extern const RecordSpec kIscsiRecord;
// The entry's own fields, under the table name "ISCSI".
extern const RecordSpec kIscsiEntryRecord;
// A query reads the first entry's interval; a change sets it in every
// entry that holds an integer one.
extern const RecordSpec kSnapUploadRecord;
extern const RecordSpec kDspBitRateRecord;
extern const RecordSpec kRtspPortRecord;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
