// The SIP account items of the 0xF4 protocol: the table "SIP" as
// "key:value\r\n" lines (query and change), and the registration state.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

// The table's members as lines, in the order of the query. The password is
// shown masked, and a change that sends the mask keeps it.
extern const TextSpec kSipText;

// Query: 0 with the lines; 1 without a configuration manager; 64 when the
// table cannot be read.
int onQuerySIPCfg(F4Request& request);
// Change from the request's lines (keys compared whole, the last line of a
// key winning, a value cut at its first ':'): the caller word; 1 for an
// empty request or without a manager; 64 when the table cannot be read.
int onModSIPCfg(F4Request& request);
// The registration state, which this device reports as online: 0.
int onQuerySIPState(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
