#include "rpcserver/func/OSDManagerService.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

using Function::IOSDManager;
using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kCaps[] = "caps";
constexpr size_t kNameBytes = 127;

typedef COSDManagerService S;

const S::Row kMethods[] = {
    {"OSDManager.getCaps", Select::own, &S::stdFill<&IOSDManager::getCaps, kCaps>},
    {"OSDManager.getCustomCaps", Select::own, &S::stdFill<&IOSDManager::getCustomCaps, kCaps>},
    {"OSDManager.addPicture", Select::own, &S::addPicture},
    {"OSDManager.modifyPicture", Select::own, &S::modifyPicture},
    {"OSDManager.deletePicture", Select::own, &S::deletePicture},
    {"OSDManager.getPicture", Select::own, &S::getPicture},
    {"OSDManager.bindPicture", Select::own, &S::bindPicture},
    {"OSDManager.unbindPicture", Select::own, &S::unbindPicture},
    {"OSDManager.listMethod", Select::none, &S::stdListMethod},
};

// A non-empty array of at most kMaxRecords elements; else 0x10070003
// before anything is allocated.
bool recordArray(const Json::Value& request, const char* path, Json::Value& value)
{
    value = getParam<Json::Value>(request, path, Json::Value());
    if (value.isArray() && !value.empty() && value.size() <= static_cast<Json::ArrayIndex>(S::kMaxRecords))
        return true;
    invalidParam();
    return false;
}

// One picture element: a non-empty object with a string "fullFileName" and
// a "rect" of exactly four integers or booleans.
bool readPicture(const Json::Value& v, IOSDManager::OSDPicture& picture)
{
    if (!v.isObject() || v.empty())
        return false;
    const Json::Value& name = Utils::jsonMember(v, "fullFileName");
    const Json::Value& rect = Utils::jsonMember(v, "rect");
    if (!name.isString() || !rect.isArray() || rect.size() != 4)
        return false;
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!Utils::jsonIsIntegral(rect[i]))
            return false;
        picture.rect[i] = static_cast<int32_t>(Utils::jsonToWidth(rect[i], 32));
    }
    const std::string text = name.asString();
    // The zero fill ends the text.
    std::memcpy(picture.fullFileName, text.data(), std::min(text.size(), kNameBytes));
    return true;
}

bool readPictures(const Json::Value& list, std::vector<IOSDManager::OSDPicture>& pictures)
{
    pictures.assign(list.size(), IOSDManager::OSDPicture{});
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        if (!readPicture(list[i], pictures[i]))
            return false;
    return true;
}

// Ids as the library converts a number to unsigned: bits kept, reals cut,
// anything but a number or true 0.
uint32_t idOf(const Json::Value& v)
{
    return static_cast<uint32_t>(Utils::jsonToWidth(v, 32));
}

// A signed 32-bit integer of the request (never a real or a string).
bool signedMember(const Json::Value& v, const char* name, uint32_t& out)
{
    const Json::Value& m = Utils::jsonMember(v, name);
    if (m.type() != Json::intValue || !m.isInt())
        return false;
    out = static_cast<uint32_t>(m.asInt());
    return true;
}

void answerCodes(Json::Value& response, const std::vector<uint32_t>& codes)
{
    response["result"] = true;
    Json::Value& res = response["params"]["res"];
    res = Json::Value(Json::arrayValue);
    for (uint32_t code : codes) {
        Json::Value item;
        item["returnCode"] = code;
        res.append(item);
    }
}

} // namespace

COSDManagerService::COSDManagerService() : TRpcService(kMethods) {}

void COSDManagerService::addPicture(Call& c)
{
    Json::Value list;
    std::vector<IOSDManager::OSDPicture> pictures;
    if (!recordArray(c.request, ".params.picture", list) || !readPictures(list, pictures)) {
        invalidParam();
        return;
    }
    const int n = static_cast<int>(pictures.size());
    std::vector<uint32_t> ids(n, 0u), codes(n, 0u);
    if (!c.object->addPicture(pictures.data(), ids.data(), codes.data(), n))
        return;
    c.result(true);
    Json::Value& res = c.response["params"]["res"];
    res = Json::Value(Json::arrayValue);
    for (int i = 0; i < n; ++i) {
        Json::Value item;
        item["id"] = ids[i];
        item["returnCode"] = codes[i];
        res.append(item);
    }
}

void COSDManagerService::modifyPicture(Call& c)
{
    Json::Value list;
    std::vector<IOSDManager::OSDPicture> pictures;
    if (!recordArray(c.request, ".params.picture", list) || !readPictures(list, pictures)) {
        invalidParam();
        return;
    }
    const Json::Value idList = getParam<Json::Value>(c.request, ".params.id", Json::Value());
    if (!idList.isArray() || idList.empty()) {
        invalidParam();
        return;
    }
    const int n = static_cast<int>(pictures.size());
    // A shorter id list gives 0 for the missing ids; extra ids are ignored.
    std::vector<uint32_t> ids(n, 0u), codes(n, 0u);
    for (int i = 0; i < n && static_cast<Json::ArrayIndex>(i) < idList.size(); ++i)
        ids[i] = idOf(idList[static_cast<Json::ArrayIndex>(i)]);
    if (c.object->modifyPicture(ids.data(), pictures.data(), codes.data(), n))
        answerCodes(c.response, codes);
}

void COSDManagerService::deletePicture(Call& c)
{
    Json::Value list;
    if (!recordArray(c.request, ".params.id", list))
        return;
    const int n = static_cast<int>(list.size());
    std::vector<uint32_t> ids(n, 0u), codes(n, 0u);
    for (int i = 0; i < n; ++i)
        ids[i] = idOf(list[static_cast<Json::ArrayIndex>(i)]);
    if (c.object->deletePicture(ids.data(), codes.data(), n))
        answerCodes(c.response, codes);
}

void COSDManagerService::getPicture(Call& c)
{
    const int requested = getParam<int>(c.request, ".params.count", -1);
    if (requested < 0 || requested > kMaxRecords) {
        invalidParam();
        return;
    }
    std::vector<uint32_t> ids(requested, 0u);
    std::vector<IOSDManager::OSDPictureInfo> infos(requested, IOSDManager::OSDPictureInfo{});
    int count = requested;
    if (!c.object->getPicture(ids.data(), infos.data(), count))
        return;
    // A component that reports more than it was given room for is read
    // only as far as the arrays go.
    count = std::clamp(count, 0, requested);
    c.result(true);
    Json::Value& res = c.response["params"]["res"];
    res = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        const IOSDManager::OSDPictureInfo& info = infos[i];
        Json::Value item;
        Json::Value& rect = item["rect"];
        rect = Json::Value(Json::arrayValue);
        for (int32_t v : info.picture.rect)
            rect.append(v);
        item["id"] = ids[i];
        item["fullFileName"] = RPCServer::fieldText(info.picture.fullFileName);
        item["height"] = info.height;
        item["width"] = info.width;
        Json::Value& channels = item["channel"];
        channels = Json::Value(Json::arrayValue);
        const int channelCount = std::clamp(info.channelCount, 0, 64);
        for (int k = 0; k < channelCount; ++k)
            channels.append(info.channel[k]);
        res.append(item);
    }
}

void COSDManagerService::bindPicture(Call& c)
{
    bind(c, false);
}

void COSDManagerService::unbindPicture(Call& c)
{
    bind(c, true);
}

void COSDManagerService::bind(Call& c, bool unbind)
{
    Json::Value list;
    if (!recordArray(c.request, ".params.info", list))
        return;
    const int n = static_cast<int>(list.size());
    std::vector<uint32_t> ids(n, 0u), channels(n, 0u), codes(n, 0u);
    for (int i = 0; i < n; ++i) {
        const Json::Value& item = list[static_cast<Json::ArrayIndex>(i)];
        if (!signedMember(item, "id", ids[i]) || !signedMember(item, "channel", channels[i])) {
            invalidParam();
            return;
        }
    }
    const bool ok = unbind ? c.object->unbindPicture(ids.data(), channels.data(), codes.data(), n)
                           : c.object->bindPicture(ids.data(), channels.data(), codes.data(), n);
    if (ok)
        answerCodes(c.response, codes);
}

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
