#include "dvrip/src/compact/f5compact/f5configs/F5Request.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

// Names whose tables are not per channel: "Channel" is not read.
const char* const kChannelFreeNames[] = {"NAS", "StorageNotExist", "StorageLowSpace",
                                         "StorageFailure", "IPConflict", "NetAbort"};

bool isChannelFree(const char* name)
{
    for (const char* n : kChannelFreeNames) {
        if (std::strcmp(n, name) == 0)
            return true;
    }
    return false;
}

void copyText(char (&to)[64], const std::string& from)
{
    size_t n = std::min(from.size(), sizeof to - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

}  // namespace

bool parseJsonText(const std::string& text, Json::Value& root)
{
    Utils::jsonParse(text, root);
    return true;
}

bool readStringMember(const Json::Value& object, const char* name, std::string& out)
{
    if (name == nullptr)
        return false;
    if (!Utils::jsonHasMember(object, name))
        return true;
    const Json::Value& m = Utils::jsonMember(object, name);
    if (!m.isString())
        return false;
    out = m.asString();
    return true;
}

bool readIntMember(const Json::Value& object, const char* name, int& out)
{
    if (name == nullptr)
        return false;
    if (!Utils::jsonHasMember(object, name))
        return true;
    const Json::Value& m = Utils::jsonMember(object, name);
    if (!Utils::jsonIsSignedInt32(m))
        return false;
    out = static_cast<int>(m.asInt64());
    return true;
}

bool readRequestMembers(const Json::Value& root, ConfigRequest& request)
{
    const Json::Value& req = Utils::jsonMember(root, "Request");
    if (!Utils::jsonHasMember(root, "Request") || !Utils::jsonHasMember(req, "OperateType") ||
        !Utils::jsonHasMember(req, "Name")) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return false;
    }
    bool ok = true;
    std::string text;
    if (!readStringMember(req, "OperateType", text))
        ok = false;
    copyText(request.OperateType, text);
    text.clear();
    if (!readStringMember(req, "Name", text))
        ok = false;
    copyText(request.iName, text);
    if (!ok)
        return false;

    if (isChannelFree(request.iName)) {
        request.Chnl = 1;
        return true;
    }
    if (!Utils::jsonHasMember(req, "Channel")) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return false;
    }
    return readIntMember(req, "Channel", request.Chnl);
}

int checkOperate(const ConfigRequest& request, const Json::Value& root)
{
    bool set = std::strcmp(request.OperateType, "SetConfig") == 0;
    bool get = std::strcmp(request.OperateType, "GetConfig") == 0;
    if ((set && Utils::jsonHasMember(root, request.iName)) || get) {
        int limit = std::max(CDVRIPMagicBox::instance()->getChannelCount(), getAlarmInCount());
        if (request.Chnl >= 0 && request.Chnl <= limit)
            return request.Chnl == 0 ? 3 : 0;
    }
    DVRIP_TRACE("OperateDataError ConfigRequest.iName:%s\n", request.iName);
    return 2;
}

bool parseConfigRequest(const char* text, int length, ConfigRequest& request, Json::Value& copy, int& type)
{
    if (text == nullptr || length < 0)
        return false;
    parseJsonText(std::string(text, static_cast<size_t>(length)), copy);
    if (readRequestMembers(copy, request) && checkOperate(request, copy) == 0) {
        type = getConfigType(request.iName);
        if (type != -1) {
            DVRIP_TRACE("ConfigRequest.iName:%s", request.iName);
            DVRIP_TRACE("  ConfigRequest.Chnl:%d", request.Chnl);
            DVRIP_TRACE("  OperateType:%s\n", request.OperateType);
            return true;
        }
    }
    DVRIP_TRACE("Error:\n");
    DVRIP_TRACE("ConfigRequest.iName:%s  ", request.iName);
    DVRIP_TRACE("ConfigRequest.Chnl:%d  ", request.Chnl);
    DVRIP_TRACE("OperateType:%s\n", request.OperateType);
    return false;
}

}  // namespace DVRIP
}  // namespace Zolva
