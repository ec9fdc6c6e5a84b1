#include "rpcserver/manager/ConfigNames.h"

#include <cstdio>

#include <json/value.h>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

namespace {

struct OptionWord {
    const char* word;
    uint32_t flag;
};

const OptionWord kRequestOptions[] = {
    {"DelaySave", configOptionDelaySave},
    {"WithoutLog", configOptionWithoutLog},
    {"ForceNotify", configOptionForceNotify},
};

struct ResultWord {
    const char* word;
    uint32_t mask;
};

// Reply order.
const ResultWord kResultOptions[] = {
    {"ValidateFailed", configResultValidateFailed},
    {"WriteFileError", configResultWriteFileError | configResultWriteFileError2},
    {"NeedReboot", configResultNeedReboot},
    {"NeedRestart", configResultNeedRestart},
    {"CapsNotSupport", configResultCapsNotSupport},
};

bool hasDigit(const std::string& s)
{
    for (char c : s)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

} // namespace

void makeChannelConfigName(std::string& name, int channel)
{
    if (channel < 0)
        return;
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "[%d]", channel);
    const size_t first = name.find_first_of(".[]");
    if (first == std::string::npos) {
        name += suffix;
        return;
    }
    const std::string rest = name.substr(first + 1);
    const size_t end = rest.find_first_of(".]");
    if (end == std::string::npos || !hasDigit(rest.substr(0, end)))
        name.insert(first, suffix);
}

void parseConfigOptions(const Json::Value& request, uint32_t& options)
{
    const Json::Value& list = Utils::jsonPath(request, ".params.options");
    if (!list.isArray())
        return;
    for (const Json::Value& e : list) {
        if (!e.isString())
            continue;
        const std::string word = e.asString();
        for (const OptionWord& o : kRequestOptions) {
            if (word == o.word) {
                options |= o.flag;
                break;
            }
        }
    }
}

void writeConfigResultOptions(uint32_t result, Json::Value& reply)
{
    Json::Value words;
    for (const ResultWord& r : kResultOptions)
        if ((result & r.mask) != 0)
            words.append(r.word);
    reply["params"]["options"] = words;
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
