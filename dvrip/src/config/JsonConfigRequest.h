// Command 0xF5: a JSON request that reads or changes one named
// configuration through the 0xF5 configuration service
// (IF5ServiceCompact). The reply is the request's own header with the
// status in byte 12 (0 served, 1 no service or the processor failed, 2 a
// malformed request, 4 refused by the rights step) and, for a served
// "GetConfig", the service's answer in the compact JSON form ending in a
// line feed.
#pragma once

#include <cstdint>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CmdsConfigUpdate;

namespace Config {

// Whether the extension is a JSON object whose "Request" is an object with
// a text "Name"; `parsed` (when given) receives the value read.
bool isWellFormedJsonRequest(const uint8_t* ext, uint32_t length, Json::Value* parsed = nullptr);

// The 0xF5 row of the configuration message table.
int onJsonConfigRequest(CmdsConfigUpdate& operation);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
