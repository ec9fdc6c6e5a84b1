// Names and option words of the configuration service: the channel form of
// a table name ("Encode" on channel 0 is "Encode[0]"), the request's
// "options" words and the reply's result words.
#pragma once

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

// Table names the configuration store accepts are shorter than this.
constexpr size_t kMaxConfigNameLength = 100;

// Option flags of the writers.
enum ConfigOption : uint32_t {
    configOptionDelaySave = 0x100,
    configOptionWithoutLog = 0x200,
    configOptionForceNotify = 0x400,
};

// Result flags the configuration manager reports in its word.
enum ConfigResult : uint32_t {
    configResultNeedRestart = 0x01,
    configResultNeedReboot = 0x02,
    configResultWriteFileError = 0x04,
    configResultCapsNotSupport = 0x08,
    configResultValidateFailed = 0x20,
    configResultWriteFileError2 = 0x40,
};

// Puts the channel suffix "[channel]" after the table's first name part
// unless the name already carries a channel index there; channel < 0
// leaves the name.
void makeChannelConfigName(std::string& name, int channel);

// ORs the flags of the recognised words of the request's
// "params"."options" array into `options`.
void parseConfigOptions(const Json::Value& request, uint32_t& options);

// reply["params"]["options"] = the words of the result flags, null when
// none is set.
void writeConfigResultOptions(uint32_t result, Json::Value& reply);

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
