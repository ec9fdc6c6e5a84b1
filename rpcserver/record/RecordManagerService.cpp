#include "rpcserver/record/RecordManagerService.h"

#include <string>

#include "infra/memory/MediaFrame.h"
#include "rpcserver/helper/Algorithm.h"

namespace Zolva {
namespace Record {
namespace RecordSvr {

using RPCServer::CAlgorithm;
using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CRecordManagerService S;
typedef IRecordManager I;

constexpr char kCaps[] = "caps";
constexpr char kState[] = "state";

const S::Row kMethods[] = {
    {"recordManager.factory.instance", Select::none, &S::stdFactoryInstance},
    {"recordManager.destroy", Select::own, &S::stdDestroy},
    {"recordManager.start", Select::own, &S::stdCall<&I::start>},
    {"recordManager.stop", Select::own, &S::stdCall<&I::stop>},
    {"recordManager.getState", Select::own, &S::getState},
    {"recordManager.startChannel", Select::own, &S::startChannel},
    {"recordManager.stopChannel", Select::own, &S::stopChannel},
    {"recordManager.attachFileProc", Select::own, &S::attachFileProc},
    {"recordManager.detachFileProc", Select::own, &S::detachFileProc},
    {"recordManager.getCaps", Select::own, &S::stdFill<&I::getCaps, kCaps>},
    {"recordManager.getStateAll", Select::own, &S::stdFill<&I::getStateAll, kState>},
    {"recordManager.listMethod", Select::none, &S::stdListMethod},
    {"recordManager.flush", Select::own, &S::flush},
};

// A channel parameter that must be 0 or more (0x10070003).
bool requiredChannel(const Json::Value& request, const char* path, int& channel)
{
    channel = getParam<int>(request, path, -1);
    if (channel >= 0)
        return true;
    RPCServer::invalidParam();
    return false;
}

// ".params.filter": an object with a non-empty "Channels" array
// (0x10070003).
bool requiredFilter(const Json::Value& request, Json::Value& filter)
{
    filter = getParam<Json::Value>(request, ".params.filter", Json::Value());
    const Json::Value channels = getParam<Json::Value>(filter, ".Channels", Json::Value());
    if (filter.isObject() && channels.isArray() && !channels.empty())
        return true;
    RPCServer::invalidParam();
    return false;
}

} // namespace

CRecordManagerService::CRecordManagerService() : TRpcService(kMethods)
{
    m_files.setNotifyProc(gated(&CRecordManagerService::onRecordFile));
}

bool CRecordManagerService::matchRecordFile(const Json::Value& info, const Json::Value& filter)
{
    CAlgorithm* sets = CAlgorithm::instance();
    Json::Value channels(Json::arrayValue);
    channels.append(getParam<int>(info, ".Channel", -1));
    channels.append(-1);
    if (!sets->hasIntersection(getParam<Json::Value>(filter, ".Channels", Json::Value()), channels))
        return false;
    if (!filter.isObject() || !filter.isMember("Flags"))
        return true;
    const Json::Value& flags = filter["Flags"];
    if (sets->contains(flags, "Manual") || sets->contains(flags, "Timing"))
        return true;
    if (!sets->contains(flags, "Event"))
        return false;
    Json::Value codes(Json::arrayValue);
    codes.append("*");
    codes.append("All");
    const Json::Value events = getParam<Json::Value>(info, ".Events", Json::Value());
    if (events.isArray())
        for (const Json::Value& code : events)
            if (code.isString() && !code.asString().empty())
                codes.append(code);
    return sets->hasIntersection(getParam<Json::Value>(filter, ".Events", Json::Value()), codes);
}

void CRecordManagerService::getState(Call& c)
{
    int channel = -1;
    if (!requiredChannel(c.request, ".params.channel", channel))
        return;
    bool recording = false;
    if (!c.object->getState(channel, recording))
        return;
    c.response["params"]["state"] = recording;
    c.result(true);
}

void CRecordManagerService::startChannel(Call& c)
{
    int channel = -1;
    if (requiredChannel(c.request, ".params.channel", channel))
        c.result(c.object->startChannel(channel));
}

void CRecordManagerService::stopChannel(Call& c)
{
    int channel = -1;
    if (requiredChannel(c.request, ".params.channel", channel))
        c.result(c.object->stopChannel(channel));
}

void CRecordManagerService::attachFileProc(Call& c)
{
    Json::Value filter;
    if (!requiredFilter(c.request, filter))
        return;
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int id = getParam<int>(c.request, ".id", 0);
    IRecordManager* manager = c.object.get();
    const int32_t sid = m_files.attach(filter, I::FileProcFn(&I::attachFileProc, manager),
                                       I::FileProcFn(&I::detachFileProc, manager), c.object);
    if (sid == -1)
        return;
    m_files.bindProc(sid, proc, id);
    c.result(true);
}

void CRecordManagerService::detachFileProc(Call& c)
{
    Json::Value filter;
    if (!requiredFilter(c.request, filter))
        return;
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int32_t sid = m_files.detach(filter, I::FileProcFn(&I::detachFileProc, c.object.get()));
    if (sid == -1)
        return;
    m_files.unbindProc(sid, proc);
    c.result(true);
}

void CRecordManagerService::flush(Call& c)
{
    int channel = -1;
    if (!requiredChannel(c.request, ".params.Channel", channel))
        return;
    std::string streamType;
    if (RPCServer::requiredString(c.request, ".params.StreamType", streamType))
        c.result(c.object->flush(channel, streamType.c_str()));
}

void CRecordManagerService::onRecordFile(const Json::Value& info, const Stream::CMediaFrame& frame)
{
    const Json::Value events = getParam<Json::Value>(info, ".Events", Json::Value());
    if (getParam<int>(info, ".Channel", -1) == -1 || !events.isArray() || events.empty())
        return;
    Json::Value targets;
    if (!m_files.getTargets(info, targets, Files::KeyPredicate(&CRecordManagerService::matchRecordFile)))
        return;
    Memory::CPacket part(frame);
    for (Json::Value& target : targets) {
        target["method"] = "client.notifyRecordFile";
        target["params"]["info"] = info;
        Notify(target, part.size() > 0 ? &part : nullptr, 1);
    }
}

} // namespace RecordSvr
} // namespace Record
} // namespace Zolva
