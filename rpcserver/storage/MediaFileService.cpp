#include "rpcserver/storage/MediaFileService.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "rpcserver/storage/DateTimeText.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

using RPCServer::Select;
using RPCServer::getParam;

namespace {

typedef CMediaFileService S;

const char kInfo[] = "info";

const S::Row kMethods[] = {
    {"mediaFile.factory.create", Select::none, &S::factoryCreate},
    {"mediaFile.destroy", Select::object, &S::stdDestroy},
    {"mediaFile.open", Select::object, &S::open},
    {"mediaFile.close", Select::object, &S::stdCall<&IMediaFile::close>},
    {"mediaFile.IsOpened", Select::object, &S::stdCall<&IMediaFile::isOpened>},
    {"mediaFile.create", Select::object, &S::create},
    {"mediaFile.close1", Select::object, &S::close1},
    {"mediaFile.seekByTime", Select::object, &S::seekByTime},
    {"mediaFile.getCurrentTime", Select::object, &S::getCurrentTime},
    {"mediaFile.writeIndex", Select::object, &S::writeIndex},
    {"mediaFile.readIndex", Select::object, &S::readIndex},
    {"mediaFile.insertIndex", Select::object, &S::insertIndex},
    {"mediaFile.writeSummary", Select::object, &S::writeSummary},
    {"mediaFile.readSummary", Select::object, &S::readSummary},
    {"mediaFile.getInfo", Select::object, &S::stdFill<&IMediaFile::getInfo, kInfo>},
    {"mediaFile.getFilePath", Select::object, &S::getFilePath},
    {"mediaFile.flush", Select::object, &S::stdCall<&IMediaFile::flush>},
    {"mediaFile.read", Select::object, &S::read},
    {"mediaFile.write", Select::object, &S::write},
    {"mediaFile.seekData", Select::object, &S::seekData},
    {"mediaFile.seek", Select::object, &S::seek},
    {"mediaFile.getPosition", Select::object, &S::getPosition},
    {"mediaFile.getLength", Select::object, &S::getLength},
    {"mediaFile.WriteEncodeSpec", Select::object, &S::writeEncodeSpec},
    {"mediaFile.listMethod", Select::none, &S::stdListMethod},
    {"mediaFile.readEncodeSpec", Select::object, &S::readEncodeSpec},
};

struct EventName {
    const char* name;
    char code;
};
const EventName kEvents[] = {
    {"AlarmLocal", eventAlarmLocal},
    {"VideoMotion", eventVideoMotion},
    {"IntelliFrame", eventIntelliFrame},
    {"FaceDetection", eventFaceDetection},
};

// A real truncated toward zero into the integer type's range (NaN: 0).
template <class T>
T truncated(double value)
{
    if (!(value == value))
        return 0;
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

} // namespace

EventCodes eventCodesOf(const Json::Value& events)
{
    EventCodes out;
    std::memset(&out, 0, sizeof out);
    if (!events.isArray())
        return out;
    size_t used = 0;
    for (const Json::Value& e : events) {
        if (used == sizeof out.codes - 1)
            break;
        if (!e.isString())
            continue;
        for (const EventName& known : kEvents)
            if (e.asString() == known.name) {
                out.codes[used++] = known.code;
                break;
            }
    }
    return out;
}

CMediaFileService::CMediaFileService() : TRpcService(kMethods) {}

void CMediaFileService::factoryCreate(Call& c)
{
    const std::string path = getParam<std::string>(c.request, ".params.path", "");
    const std::string type = getParam<std::string>(c.request, ".params.type", "");
    const Component::ComSelChannelInfo selection(-1, nullptr, GetClientID());
    if (path.empty() && type.empty())
        answerObject(c, Component::createComponentObject<IMediaFile>(selection));
    else
        answerObject(c, Component::createComponentObject<IMediaFile>(path, type, selection));
}

void CMediaFileService::open(Call& c)
{
    std::string name;
    if (RPCServer::requiredString(c.request, ".params.filename", name))
        c.result(c.object->open(name.c_str()));
}

void CMediaFileService::withInfo(Call& c, bool (IMediaFile::*op)(const MediaFileInfo&))
{
    const Json::Value& request = c.request;
    MediaFileInfo info{};
    info.channel = getParam<int>(request, ".params.info.Channel", -1);
    const std::string type = getParam<std::string>(request, ".params.info.Type", "dav");
    const Json::Value events = getParam<Json::Value>(request, ".params.info.Events", Json::Value());
    const std::string workDirectory = getParam<std::string>(request, ".params.info.WorkDir", "");
    if (!parseDateTime(getParam<std::string>(request, ".params.info.StartTime", ""), info.startTime) ||
        !parseDateTime(getParam<std::string>(request, ".params.info.EndTime", ""), info.endTime) || type.empty() ||
        events.empty() || workDirectory.empty()) {
        RPCServer::invalidParam();
        return;
    }
    const EventCodes codes = eventCodesOf(events);
    info.type = type.c_str();
    info.events = codes.codes;
    info.workDirectory = workDirectory.c_str();
    info.flags = (getParam<bool>(request, ".params.info.Compressed", false) ? 1u : 0u) |
                 (getParam<bool>(request, ".params.info.Redundant", false) ? 2u : 0u) | (2u << 2);
    c.result((c.object.get()->*op)(info));
}

void CMediaFileService::create(Call& c) { withInfo(c, &IMediaFile::create); }

void CMediaFileService::close1(Call& c) { withInfo(c, &IMediaFile::close); }

void CMediaFileService::seekByTime(Call& c)
{
    Infra::SystemTime time;
    if (!parseDateTime(getParam<std::string>(c.request, ".params.time", ""), time)) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->seekByTime(time));
}

void CMediaFileService::getCurrentTime(Call& c)
{
    Infra::SystemTime time;
    if (!c.object->getCurrentTime(time))
        return;
    // Only a four-digit year with two-digit fields makes a time text.
    const std::string text = formatDateTime(time);
    if (text.size() != 19)
        return;
    c.result(true);
    c.response["params"]["time"] = text;
}

void CMediaFileService::writeEntry(Call& c, const char* member,
                                   bool (IMediaFile::*op)(const char*, const Json::Value&))
{
    const std::string key = getParam<std::string>(c.request, ".params.key", "");
    const std::string path = std::string(".params.") + member;
    const Json::Value value = getParam<Json::Value>(c.request, path.c_str(), Json::Value());
    if (key.empty() || value.empty()) {
        RPCServer::invalidParam();
        return;
    }
    c.result((c.object.get()->*op)(key.c_str(), value));
}

void CMediaFileService::readEntry(Call& c, const char* member,
                                  bool (IMediaFile::*op)(const char*, unsigned, Json::Value&))
{
    std::string key;
    if (!RPCServer::requiredString(c.request, ".params.key", key))
        return;
    Json::Value& out = c.out(member);
    c.result((c.object.get()->*op)(key.c_str(), static_cast<unsigned>(key.size()), out));
}

void CMediaFileService::writeIndex(Call& c) { writeEntry(c, "index", &IMediaFile::writeIndex); }

void CMediaFileService::readIndex(Call& c) { readEntry(c, "index", &IMediaFile::readIndex); }

void CMediaFileService::insertIndex(Call& c)
{
    const int64_t pts = truncated<int64_t>(getParam<double>(c.request, ".params.PTS", 0.0));
    const std::string key = getParam<std::string>(c.request, ".params.key", "");
    const Json::Value index = getParam<Json::Value>(c.request, ".params.index", Json::Value());
    if (key.empty() || index.empty()) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->insertIndex(pts, key.c_str(), index));
}

void CMediaFileService::writeSummary(Call& c) { writeEntry(c, "summary", &IMediaFile::writeSummary); }

void CMediaFileService::readSummary(Call& c) { readEntry(c, "summary", &IMediaFile::readSummary); }

void CMediaFileService::getFilePath(Call& c)
{
    std::string path;
    if (!c.object->getFilePath(path))
        return;
    c.result(true);
    c.response["params"]["path"] = path;
}

void CMediaFileService::read(Call& c)
{
    if (!c.object->read(c.responseData))
        return;
    c.result(true);
    c.response["params"]["count"] = static_cast<Json::UInt64>(c.responseData.size());
}

void CMediaFileService::write(Call& c)
{
    const unsigned count = getParam<unsigned int>(c.request, ".params.count", 0u);
    if (c.requestData.size() != count) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->write(c.requestData));
    c.response["params"]["count"] = static_cast<Json::UInt64>(c.requestData.size());
}

void CMediaFileService::seekWith(Call& c, bool (IMediaFile::*op)(int32_t, uint32_t))
{
    const int32_t offset = truncated<int32_t>(getParam<double>(c.request, ".params.offset", 0.0));
    const uint32_t from = getParam<unsigned int>(c.request, ".params.from", 0u);
    c.result((c.object.get()->*op)(offset, from));
}

void CMediaFileService::seekData(Call& c) { seekWith(c, &IMediaFile::seekData); }

void CMediaFileService::seek(Call& c) { seekWith(c, &IMediaFile::seek); }

void CMediaFileService::getPosition(Call& c)
{
    uint32_t position = 0;
    c.result(c.object->getPosition(position));
    c.response["params"]["position"] = position;
}

void CMediaFileService::getLength(Call& c)
{
    uint32_t length = 0;
    c.result(c.object->getLength(length));
    c.response["params"]["length"] = length;
}

void CMediaFileService::writeEncodeSpec(Call& c) { c.result(c.object->writeEncodeSpec(c.requestData)); }

void CMediaFileService::readEncodeSpec(Call& c)
{
    c.result(c.object->readEncodeSpec(c.responseData));
    c.response["params"]["count"] = static_cast<Json::UInt64>(c.responseData.size());
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
