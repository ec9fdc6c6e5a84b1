#include "rpcserver/manager/UpgradeService.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "app/local/Upgrader.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kList[] = "list";
constexpr char kInfo[] = "info";

// The records getUpdateSerial hands the upgrader.
constexpr int kSerialRecords = 8;

// Every session's upload state; the upgrader is called under it too, so a
// prepare of another session cannot fall between a check and its call.
Infra::CMutex& uploadLock()
{
    static Infra::CMutex lock;
    return lock;
}

// The token of the session that owns the upload; 0 for none.
uint64_t uploadOwner = 0;

uint64_t nextToken()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

} // namespace

template <bool (IUpgrader::*Op)()>
void CUpgradeService::call(Call& c)
{
    c.result((c.object.get()->*Op)());
}

template <bool (IUpgrader::*Op)(Json::Value&), const char* Key>
void CUpgradeService::fill(Call& c)
{
    Json::Value& out = c.out(Key);
    c.result((c.object.get()->*Op)(out));
}

namespace {

typedef CUpgradeService S;
using I = IUpgrader;

const S::Row kMethods[] = {
    {"upgrader.factory.instance", Select::none, &S::stdFactoryInstance},
    {"upgrader.destroy", Select::own, &S::stdDestroy},
    {"upgrader.prepare", Select::own, &S::prepare},
    {"upgrader.appendData", Select::own, &S::appendData},
    {"upgrader.cancel", Select::own, &S::cancel},
    {"upgrader.execute", Select::own, &S::execute},
    {"upgrader.getState", Select::own, &S::getState},
    {"upgrader.getChipList", Select::own, &S::fill<&I::getChipList, kList>},
    {"upgrader.chooseChip", Select::own, &S::chooseChip},
    {"upgrader.check", Select::own, &S::fill<&I::check, kInfo>},
    {"upgrader.start", Select::own, &S::call<&I::start>},
    {"upgrader.setPeripheralInfos", Select::own, &S::setPeripheralInfos},
    {"upgrader.setUrl", Select::own, &S::setUrl},
    {"upgrader.setFile", Select::own, &S::setFile},
    {"upgrader.getUpdateSerial", Select::own, &S::getUpdateSerial},
    {"upgrader.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CUpgradeService::CUpgradeService() : TRpcService(kMethods), m_token(nextToken()) {}

CUpgradeService::~CUpgradeService()
{
    // A session that ends frees its upload for the others.
    Infra::CGuard guard(uploadLock());
    if (uploadOwner == m_token)
        uploadOwner = 0;
}

bool CUpgradeService::pieceFits(uint32_t length, uint32_t total, uint32_t received)
{
    return received <= total && length <= total - received;
}

uint32_t CUpgradeService::progress(uint32_t received, uint32_t total)
{
    const uint32_t percent = received / (total / 100);
    return percent < 100 ? percent : 100;
}

bool CUpgradeService::ownsUpload(bool orFree) const
{
    return uploadOwner == m_token || (orFree && uploadOwner == 0);
}

void CUpgradeService::prepare(Call& c)
{
    Infra::CGuard guard(uploadLock());
    // An upload in progress on the upgrader's side is dropped first.
    Json::Value state;
    if (c.object->getState(state)) {
        const Json::Value& name = Utils::jsonMember(state, "State");
        if (name.isString() && (name.asString() == "Downloading" || name.asString() == "Preparing"))
            c.object->cancel();
    }
    if (!c.object->prepare())
        return;
    m_total = 0;
    m_received = 0;
    uploadOwner = m_token;
    c.result(true);
}

void CUpgradeService::appendData(Call& c)
{
    const uint32_t length = getParam<unsigned int>(c.request, ".params.length", 0u);
    const uint32_t total = getParam<unsigned int>(c.request, ".params.totalLength", 0u);
    Infra::CGuard guard(uploadLock());
    m_total = total;
    if (length == 0 || !c.requestData || c.requestData.size() != length || total == 0 ||
        total > CUpgrader::maxPackageSize || !pieceFits(length, total, m_received) || !ownsUpload(false)) {
        invalidParam();
        return;
    }
    if (!c.object->appendData(c.requestData, 0))
        return;
    m_received += length;
    c.result(true);
}

void CUpgradeService::cancel(Call& c)
{
    Infra::CGuard guard(uploadLock());
    if (!ownsUpload(true)) {
        invalidParam();
        return;
    }
    uploadOwner = 0;
    c.result(c.object->cancel());
}

void CUpgradeService::execute(Call& c)
{
    const bool autoReboot = getParam<bool>(c.request, ".params.autoReboot", true);
    Infra::CGuard guard(uploadLock());
    if (!ownsUpload(false)) {
        invalidParam();
        return;
    }
    uploadOwner = 0;
    c.result(c.object->execute(autoReboot));
}

void CUpgradeService::getState(Call& c)
{
    Json::Value state;
    if (!c.object->getState(state))
        return;
    c.result(true);
    // A state without "State" is answered with it null.
    if (state.isNull() || state.isObject()) {
        const Json::Value& name = state["State"];
        Infra::CGuard guard(uploadLock());
        if (name.isString() && name.asString() == "Downloading" && m_total > 100)
            state["Progress"] = progress(m_received, m_total);
    }
    c.response["params"] = state;
}

void CUpgradeService::chooseChip(Call& c)
{
    std::string chip;
    if (!RPCServer::requiredString(c.request, ".params.chip", chip))
        return;
    c.result(c.object->chooseChip(chip.c_str()));
}

void CUpgradeService::setPeripheralInfos(Call& c)
{
    const Json::Value list = getParam<Json::Value>(c.request, ".params.list", Json::Value());
    if (!list.isArray() || list.empty()) {
        invalidParam();
        return;
    }
    c.result(c.object->setPeripheralInfos(list));
}

void CUpgradeService::setUrl(Call& c)
{
    const std::string url = getParam<std::string>(c.request, ".params.url", "");
    const Json::Value param = getParam<Json::Value>(c.request, ".params.param", Json::Value());
    if (url.empty() || !param.isObject() || param.empty()) {
        invalidParam();
        return;
    }
    IUpgrader::CheckInfo check;
    std::memset(&check, 0, sizeof check);
    const Json::Value& sum = Utils::jsonMember(param, "checkSum");
    int type = 0;
    if (!sum.isString() || !RPCServer::getIntOrUIntMember(param, "checkType", type)) {
        invalidParam();
        return;
    }
    const std::string text = sum.asString();
    std::memcpy(check.checkSum, text.data(), std::min(text.size(), sizeof check.checkSum - 1));
    check.checkType = static_cast<uint8_t>(type & 0xFF);
    c.result(c.object->setUrl(url.c_str(), check));
}

void CUpgradeService::setFile(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.filename", name))
        return;
    c.result(c.object->setFile(name.c_str()));
}

void CUpgradeService::getUpdateSerial(Call& c)
{
    IUpgrader::UpdateSerial records[kSerialRecords];
    std::memset(records, 0, sizeof records);
    int count = kSerialRecords;
    if (!c.object->getUpdateSerial(records, count))
        return;
    c.result(true);
    Json::Value& list = c.response["params"]["list"];
    list = Json::Value(Json::arrayValue);
    // An upgrader may report more records than it was given room for.
    if (count < 0)
        count = 0;
    if (count > kSerialRecords)
        count = kSerialRecords;
    for (int i = 0; i < count; ++i) {
        const IUpgrader::UpdateSerial& r = records[i];
        Json::Value item(Json::objectValue);
        item["Chip"] = RPCServer::fieldText(r.chip);
        item["vendor"] = RPCServer::fieldText(r.vendor);
        item["serial"] = RPCServer::fieldText(r.serial);
        item["language"] = RPCServer::fieldText(r.language);
        item["standard"] = RPCServer::fieldText(r.standard);
        item["sn"] = RPCServer::fieldText(r.sn);
        item["SWVersion"] = RPCServer::fieldText(r.softwareVersion);
        item["build"] = RPCServer::fieldText(r.build);
        item["tag"] = RPCServer::fieldText(r.tag);
        item["tag2"] = RPCServer::fieldText(r.tag2);
        list.append(item);
    }
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
