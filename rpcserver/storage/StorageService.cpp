#include "rpcserver/storage/StorageService.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "infra/utils/JsonRead.h"
#include "rpcserver/storage/DateTimeText.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

using RPCServer::Select;
using RPCServer::getParam;

namespace {

typedef CStorageService S;

const char kList[] = "list";
const char kTargets[] = "targets";
const char kCaps[] = "caps";
const char kInfo[] = "info";

const S::Row kMethods[] = {
    {"storage.factory.instance", Select::none, &S::stdFactoryInstance},
    {"storage.destroy", Select::own, &S::stdDestroy},
    {"storage.getDeviceNames", Select::own, &S::stdFill<&IStorage::getDeviceNames, kList>},
    {"storage.getGroupNames", Select::own, &S::stdFill<&IStorage::getGroupNames, kList>},
    {"storage.getDirectoryPaths", Select::own, &S::stdFill<&IStorage::getDirectoryPaths, kList>},
    {"storage.renameFile", Select::own, &S::checkOnly},
    {"storage.removeFile", Select::own, &S::checkOnly},
    {"storage.getFileInfo", Select::own, &S::checkOnly},
    {"storage.markFile", Select::own, &S::markFile},
    {"storage.getPortInfo", Select::own, &S::getPortInfo},
    {"storage.getStreamUri", Select::own, &S::getStreamUri},
    {"storage.testNAS", Select::own, &S::testNAS},
    {"storage.getiSCSITargetsAll", Select::own, &S::stdFill<&IStorage::getISCSITargetsAll, kTargets>},
    {"storage.getBoundTime", Select::own, &S::checkOnly},
    {"storage.getBitmap", Select::own, &S::getBitmap},
    {"storage.getCaps", Select::own, &S::stdFill<&IStorage::getCaps, kCaps>},
    {"storage.getDeviceAllInfo", Select::own, &S::stdFill<&IStorage::getDeviceAllInfo, kInfo>},
    {"storage.getNASServerStatus", Select::own, &S::getNASServerStatus},
    {"storage.getiSCSITargets", Select::own, &S::getiSCSITargets},
    {"storage.attachRecordInfo", Select::own, &S::attachRecordInfo},
    {"storage.detachRecordInfo", Select::own, &S::detachRecordInfo},
    {"storage.preciseMarkFile", Select::own, &S::preciseMarkFile},
    {"storage.listMethod", Select::none, &S::stdListMethod},
    {"storage.secTestNAS", Select::own, &S::testNAS, true},
    {"storage.secGetiSCSITargets", Select::own, &S::getiSCSITargets, true},
    {"storage.getBoundTimeEx", Select::none, &S::getBoundTimeEx},
    {"storage.getBitmapEx", Select::own, &S::getBitmapEx},
    {"storage.getTankInfo", Select::none, &S::getTankInfo},
};

// A time text that must be given and pass the date-time rule.
bool validTimeText(const std::string& text)
{
    Infra::SystemTime time;
    return !text.empty() && parseDateTime(text, time);
}

// The text of a zero-filled buffer of 20 bytes: at most 19 characters.
struct TimeField {
    char text[20];
    explicit TimeField(const std::string& from)
    {
        std::memset(text, 0, sizeof text);
        std::memcpy(text, from.data(), from.size() < sizeof text - 1 ? from.size() : sizeof text - 1);
    }
};

} // namespace

CStorageService::CStorageService() : TRpcService(kMethods) {}

CStorageService::~CStorageService()
{
    // No event may reach a service that is going: shut the gate (waiting for
    // a notification in flight); the records then give every attachment back.
    gate().close();
}

bool CStorageService::detachRecordInfoFrom(const Ptr& storage, const uint32_t&,
                                           const IStorage::RecordInfoProc& notify)
{
    return storage->detachRecordInfo(notify);
}

int CStorageService::Init(const Json::Value& login)
{
    const int rc = TRpcService::Init(login);
    m_func = RPCServer::lookupTargetComponent<StorageFunc::IStorage>(*this);
    return rc;
}

void CStorageService::checkOnly(Call&)
{
    // The object check is all these do; the reply carries the last error.
}

void CStorageService::markFile(Call& c)
{
    std::string name;
    if (RPCServer::requiredString(c.request, ".params.fileName", name))
        c.result(c.object->markFile(name, getParam<bool>(c.request, ".params.flag", false)));
}

void CStorageService::getPortInfo(Call& c)
{
    // Every kind of port: the request names none.
    Json::Value& info = c.out("info");
    c.result(c.object->getPortInfo("", info));
}

void CStorageService::getStreamUri(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.fileName", name))
        return;
    std::string uri;
    c.result(c.object->getStreamUri(name, uri));
    c.response["params"]["uri"] = uri;
}

void CStorageService::testNAS(Call& c)
{
    Json::Value nas;
    if (RPCServer::requiredObject(c.request, ".params.NAS", nas))
        c.result(c.object->testNAS(nas));
}

void CStorageService::getBitmap(Call& c)
{
    const std::string start = getParam<std::string>(c.request, ".params.startTime", "");
    const std::string end = getParam<std::string>(c.request, ".params.endTime", "");
    const Json::Value list = getParam<Json::Value>(c.request, ".params.channelList", Json::Value());
    const std::string accuracy = getParam<std::string>(c.request, ".params.accuracy", "");
    // Each listed channel costs a 4 KiB record: a list beyond any device's
    // channels is refused before anything is allocated.
    if (!validTimeText(start) || !validTimeText(end) || !list.isArray() || list.empty() ||
        list.size() > kMaxBitmapChannels || accuracy.empty()) {
        RPCServer::invalidParam();
        return;
    }
    std::vector<int32_t> channels;
    for (const Json::Value& e : list) {
        int channel = 0;
        if ((e.isIntegral() || e.isBool()) && RPCServer::Detail::convertParam(e, channel))
            channels.push_back(channel);
    }
    const TimeField startField(start), endField(end);
    const int accuracyCode = accuracy == "5Minutes" ? accuracyFiveMinutes : accuracyDay;
    std::vector<BitmapRecord> records(list.size());
    std::memset(records.data(), 0, records.size() * sizeof(BitmapRecord));
    int count = 0;
    c.result(c.object->getBitmap(channels.data(), static_cast<int>(channels.size()), startField.text, endField.text,
                                 accuracyCode, records.data(), count));
    Json::Value& infos = c.out("bitmapInfos");
    infos = Json::Value(Json::arrayValue);
    const size_t filled = count < 0 ? 0 : static_cast<size_t>(count);
    for (size_t i = 0; i < filled && i < records.size(); ++i) {
        Json::Value entry;
        entry["Channel"] = records[i].channel;
        entry["Bitmap"] = RPCServer::fieldText(records[i].bitmap);
        infos.append(entry);
    }
}

void CStorageService::getNASServerStatus(Call& c)
{
    std::string protocol;
    if (!RPCServer::requiredString(c.request, ".params.protocol", protocol))
        return;
    std::string status;
    if (!c.object->getNASServerStatus(protocol.c_str(), status))
        return;
    c.result(true);
    c.response["params"]["status"] = status;
}

void CStorageService::getiSCSITargets(Call& c)
{
    std::string address;
    if (!RPCServer::requiredString(c.request, ".params.Address", address))
        return;
    const int port = getParam<int>(c.request, ".params.Port", 0);
    const std::string user = getParam<std::string>(c.request, ".params.UserName", "");
    // Passed on to the component only, never kept or logged.
    const std::string password = getParam<std::string>(c.request, ".params.Password", "");
    Json::Value& targets = c.out("targets");
    c.result(c.object->getiSCSITargets(address.c_str(), port, user.c_str(), password.c_str(), targets));
}

void CStorageService::attachRecordInfo(Call& c)
{
    const uint32_t proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int32_t id = getParam<int>(c.request, ".id", 0);
    const int interval = getParam<int>(c.request, ".params.Interval", 0);
    const int delay = getParam<int>(c.request, ".params.Delay", 0);
    const Ptr& storage = c.object;
    const auto sid = m_records.attach(
        proc, storage,
        [&](const IStorage::RecordInfoProc& notify) { return storage->attachRecordInfo(interval, delay, notify); },
        [&] { return std::optional<uint32_t>(static_cast<uint32_t>(AllocSID())); }, id);
    c.result(sid.has_value());
}

void CStorageService::detachRecordInfo(Call& c)
{
    // A refused detach keeps the record: a later one tries again.
    c.result(m_records.detach(getParam<unsigned int>(c.request, ".params.proc", 0u)).has_value());
}

void CStorageService::onRecordInfo(const Json::Value& info)
{
    m_records.forEach([&](const Records::Entry& record) {
        Json::Value message;
        message["method"] = "client.notifyRecordInfo";
        if (record.key != 0)
            message["callback"] = record.key;
        if (record.sid != 0)
            message["params"]["SID"] = record.sid;
        message["params"]["info"] = info;
        message["id"] = record.data;
        Notify(message, nullptr, 1);
    });
}

void CStorageService::preciseMarkFile(Call& c)
{
    const Json::Value info = getParam<Json::Value>(c.request, ".params.info", Json::Value());
    if (!info.isArray() || info.empty()) {
        RPCServer::invalidParam();
        return;
    }
    Json::Value& result = c.out("info");
    c.result(c.object->preciseMarkFile(info, result));
}

void CStorageService::getBoundTimeEx(Call& c)
{
    if (!m_func || !RPCServer::checkRequestObject(c.request, RPCServer::objectIdOf(m_func))) {
        RPCServer::invalidRequest();
        return;
    }
    const Json::Value list = getParam<Json::Value>(c.request, ".params.DiskList", Json::Value());
    if (!list.isArray() || list.empty()) {
        RPCServer::invalidParam();
        return;
    }
    std::vector<int32_t> disks;
    // Leniently, as a peer's: booleans 0 or 1, reals cut toward zero
    // (held in range), anything else 0.
    for (const Json::Value& e : list)
        disks.push_back(Utils::jsonToInt(e));
    std::vector<StorageFunc::BoundTimeRecord> records(disks.size());
    std::memset(records.data(), 0, records.size() * sizeof(StorageFunc::BoundTimeRecord));
    int count = 0;
    if (!m_func->getBoundTimeEx(disks.data(), static_cast<int>(disks.size()), records.data(), count))
        return;
    c.result(true);
    Json::Value& times = c.out("time");
    times = Json::Value(Json::arrayValue);
    const size_t filled = count < 0 ? 0 : static_cast<size_t>(count);
    for (size_t i = 0; i < filled && i < records.size(); ++i) {
        Json::Value entry;
        entry["Disk"] = records[i].disk;
        entry["StartTime"] = RPCServer::fieldText(records[i].startTime);
        entry["EndTime"] = RPCServer::fieldText(records[i].endTime);
        times.append(entry);
    }
}

void CStorageService::getBitmapEx(Call& c)
{
    const Json::Value condition = getParam<Json::Value>(c.request, ".params.condition", Json::Value());
    int32_t yearMonth[2] = {0, 0};
    if (!m_func || !condition.isObject() || condition.empty() ||
        !RPCServer::getIntMember(condition, "Year", yearMonth[0]) ||
        !RPCServer::getIntMember(condition, "Month", yearMonth[1])) {
        RPCServer::invalidParam();
        return;
    }
    uint32_t bitmap = 0;
    if (!m_func->getBitmapEx(yearMonth, bitmap))
        return;
    c.result(true);
    c.response["params"]["bitmap"] = bitmap;
}

void CStorageService::getTankInfo(Call& c)
{
    const Component::TComPtr<StorageFunc::IStorageFunc> tank =
        Component::getComponentInstance<StorageFunc::IStorageFunc>(Component::localClassId,
                                                                   Component::emptyServerInfo);
    if (!tank) {
        RPCServer::invalidRequest();
        return;
    }
    Json::Value info;
    if (!tank->getTankInfo(info))
        return;
    c.result(true);
    c.response["params"] = Utils::jsonMember(info, "params");
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
