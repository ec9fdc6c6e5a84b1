// Reading and checking one 0xF5 request: the operation, the configuration
// name and the channel, taken from the request's JSON text. No state; runs
// on the DVRIP service thread under the F5 service's lock.
#pragma once

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

struct ConfigRequest {
    char OperateType[64] = {};  // "GetConfig" or "SetConfig", at most 63 characters kept
    char iName[64] = {};        // a configuration type name, at most 63 characters kept
    int32_t Chnl = 0;           // channel counted from 1
};

// Parses text into root. Always true: text that does not parse leaves root
// null, which the member checks then refuse.
bool parseJsonText(const std::string& text, Json::Value& root);
// True with out set for a string member, true with out unchanged for an
// absent one; false (out unchanged) for a null name or a member of another
// type.
bool readStringMember(const Json::Value& object, const char* name, std::string& out);
// The same for a member that is a JSON signed integer of 32 bits; a real,
// an unsigned value, a boolean or a wider integer is refused.
bool readIntMember(const Json::Value& object, const char* name, int& out);

// Fills the request from "Request"."OperateType", "Name" and "Channel"
// (channel 1 for the names that have no channel).
bool readRequestMembers(const Json::Value& root, ConfigRequest& request);
// 0 accepted, 2 malformed, 3 channel 0.
int checkOperate(const ConfigRequest& request, const Json::Value& root);
// Parses length bytes of text into copy, reads and checks the request and
// finds its type; false for anything the service answers with result 2.
bool parseConfigRequest(const char* text, int length, ConfigRequest& request, Json::Value& copy, int& type);

}  // namespace DVRIP
}  // namespace Zolva
