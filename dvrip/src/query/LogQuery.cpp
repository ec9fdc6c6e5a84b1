// 0xA2: the device log for a DVRIP client. The old binary log is not kept;
// the new log is searched by the conditions of the request's text, through
// the log compact when there is one, else through the device log.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/ILog.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/ILogCompact.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/LogTypeTable.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

using Zolva2ProtocolCompact::ILogCompact;
using Zolva2ProtocolCompact::LogSearch;

// More records than this are never asked of a log in one query.
constexpr int64_t kMaxLogRecords = 1024;

// The value of a line "<key><value>\r\n" of the request (the first such
// line); false when no line starts with the key.
bool lineValue(const std::string& text, const char* key, std::string& value)
{
    const size_t keyLength = std::strlen(key);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, keyLength, key) == 0) {
            value = text.substr(at + keyLength, end - at - keyLength);
            return true;
        }
        at = end + 2;
    }
    return false;
}

// "2017/1/5/8/3/9": the six numbers of a time; missing ones read as 0.
Infra::SystemTime slashTime(const std::string& text)
{
    int n[6] = {};
    std::sscanf(text.c_str(), "%d/%d/%d/%d/%d/%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
    Infra::SystemTime time;
    time.year = n[0];
    time.month = n[1];
    time.day = n[2];
    time.hour = n[3];
    time.minute = n[4];
    time.second = n[5];
    return time;
}

std::string conditionTime(const Infra::SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

int64_t secondsOf(const Infra::SystemTime& t)
{
    return static_cast<int64_t>(Infra::CTime(t.year, t.month, t.day, t.hour, t.minute, t.second).makeTime());
}

struct LogRequest {
    Json::Value condition{Json::objectValue};
    LogSearch search{};
    int wanted = 0;
};

void parseLogRequest(const std::string& text, LogRequest& request)
{
    std::string value;
    if (lineValue(text, "Username:", value) && !value.empty()) {
        request.condition["Users"] = value;
        std::strncpy(request.search.user, value.c_str(), sizeof request.search.user - 1);
    }
    Infra::SystemTime start;
    Infra::SystemTime end;
    if (lineValue(text, "StartTime:", value))
        start = slashTime(value);
    if (lineValue(text, "EndTime:", value))
        end = slashTime(value);
    request.condition["StartTime"] = conditionTime(start);
    request.condition["EndTime"] = conditionTime(end);
    request.search.startTime = secondsOf(start);
    request.search.endTime = secondsOf(end);

    int type = lineValue(text, "Type:", value) ? std::atoi(value.c_str()) : 0;
    request.search.type = type;
    if (type != 0) {
        Json::Value names;
        if (!CLogTypeTable::instance()->getQureLogType(type, names)) {
            DVRIP_ERROR("%s:%d,getQureLogType is failed!\n", __FILE__, __LINE__);
            return;
        }
        request.condition["Types"] = names;
    }
    int64_t first = lineValue(text, "StRecordNum:", value) ? std::atoll(value.c_str()) : 0;
    int64_t after = lineValue(text, "EdRecordNum:", value) ? std::atoll(value.c_str()) : 0;
    first = std::clamp<int64_t>(first, INT32_MIN, INT32_MAX);
    request.condition["StartNo"] = static_cast<int32_t>(first);
    request.condition["Translate"] = false;
    request.condition["Order"] = "Descent";
    request.search.firstRecord = static_cast<int32_t>(first);
    // A negative or huge count never reaches a log.
    request.wanted = static_cast<int>(std::clamp<int64_t>(after - first, 0, kMaxLogRecords));
}

}  // namespace

int OnQueryLog(CmdsDVRInfo& op)
{
    switch (op.request()[9]) {
    case 1:
        return QueryOldLog(op);
    case 2:
        return QueryNewLog(op);
    default:
        return -1;
    }
}

int QueryOldLog(CmdsDVRInfo& op)
{
    DVRIP_TRACE("%s::%s:%d it does not support querying old log!\n", __FILE__, "Zolva::DVRIP::CmdsDVRInfo::QueryOldLog",
                __LINE__);
    sharedReplyBuffer().reset(0);
    op.resetReplyHead(0xB2);
    op.replyHead()[16] = op.request()[16];
    op.replyHead()[17] = 2;
    op.appendReply(nullptr, 0);
    op.sendShared();
    return 0;
}

int QueryNewLog(CmdsDVRInfo& op)
{
    CABuffer& out = sharedReplyBuffer();
    out.reset(0);
    uint32_t extLength = 0;
    op.extension(extLength);
    if (extLength == 0) {
        DVRIP_ERROR("%s:%d,%s is failed!\n", __FILE__, __LINE__, "extension");
        return -1;
    }
    LogRequest request;
    parseLogRequest(op.requestText(), request);

    Json::Value items(Json::arrayValue);
    bool fromCompact = false;
    Component::TComPtr<ILogCompact> compact = Component::getComponentInstance<ILogCompact>(op.loginSelection());
    if (compact) {
        fromCompact = true;
        int32_t token = -1;
        if (compact->startFind(request.search, token)) {
            items = Json::Value(Json::arrayValue);
            compact->doFind(token, request.wanted, items);
        }
        compact->stopFind(token);
    } else {
        Component::TComPtr<Manager::ILog> log = Component::getLocalInstance<Manager::ILog>();
        if (!log) {
            DVRIP_ERROR("%s::%s:%d Failed to get log component!\n", __FILE__, "Zolva::DVRIP::CmdsDVRInfo::QueryNewLog",
                        __LINE__);
            return -1;
        }
        int token = -1;
        if (log->startFind(request.condition, token) && token >= 0) {
            items = Json::Value(Json::arrayValue);
            int found = 0;
            log->doSeekFind(token, 0, request.wanted, found, items);
        }
        log->stopFind(token);
    }

    int count = items.isArray() ? static_cast<int>(items.size()) : 0;
    std::string text;
    if (count != 0) {
        if (fromCompact)
            CDVRIPConfigManager::instance()->parseLogItem2(items, text, count);
        else
            CDVRIPConfigManager::instance()->parseLogItem(items, text, count);
    }
    op.resetReplyHead(0xB2);
    uint8_t* head = op.replyHead();
    writeLE32(head + 8, static_cast<uint32_t>(std::max(count, 0)));
    head[12] = 1;
    head[16] = op.request()[16];
    op.appendReply(text.data(), static_cast<uint32_t>(text.size()));
    op.sendShared();
    return 0;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
