// The device-description items of the 0xF4 protocol: video standard and
// output resolution, recording abilities, the stream-media protocol of one
// vendor, and the sub-modules.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DeviceDescriptionItems.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentHelper.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const char* const kStandards[] = {"PAL", "NTSC", "SECAM"};

struct Resolution {
    int code, width, palHeight, ntscHeight;
};

const Resolution kResolutions[] = {
    {0, 704, 576, 480},    {1, 352, 576, 480},    {2, 704, 288, 240},    {3, 352, 288, 240},
    {4, 176, 144, 120},    {5, 640, 480, 0},      {6, 320, 240, 0},      {7, 480, 480, 0},
    {8, 160, 128, 0},      {9, 800, 592, 0},      {10, 1024, 768, 0},    {11, 1280, 800, 0},
    {12, 1280, 1024, 0},   {13, 1600, 1024, 0},   {14, 1600, 1200, 0},   {15, 1920, 1200, 0},
    {16, 240, 192, 0},     {17, 1280, 720, 0},    {18, 1920, 1080, 0},   {19, 1280, 960, 0},
    {20, 1872, 1408, 0},   {21, 3744, 1408, 0},   {22, 2048, 1536, 0},   {23, 2432, 2050, 0},
    {24, 1216, 1024, 0},   {25, 1408, 1024, 0},   {26, 3296, 2472, 0},   {27, 2560, 1920, 0},
    {28, 960, 576, 480},
};

bool haveMagicBox(const char* handler)
{
    if (Component::getLocalInstance<Manager::IMagicBox>())
        return true;
    DVRIP_ERROR("%s::%s:%d Failed to get magicbox component!\n", __FILE__, handler, __LINE__);
    return false;
}

int flag(const Json::Value& v)
{
    return v.isNull() ? 0 : (Utils::jsonToBool(v) ? 1 : 0);
}

}  // namespace

int onQueryVideoStandard(F4Request& request)
{
    request.itemText.clear();
    if (!haveMagicBox("Zolva::DVRIP::CmdsConfigUpdate::OnQueryVideoStandard"))
        return 1;
    const Json::Value offered = getProductDefinition("VideoStandards");
    if (offered.isArray()) {
        for (const Json::Value& s : offered) {
            const std::string name = textOf(s);
            for (const char* known : kStandards) {
                if (name == known)
                    request.itemText += "SupportItem:" + name + "\r\n";
            }
        }
    }
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQueryVideoStandard");
    Json::Value standard;
    if (!config || !config.read("VideoStandard", standard)) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return 1;
    }
    request.itemText += "DefaultItem:" + (standard.isString() ? standard.asString() : Utils::jsonToText(standard)) +
                        "\r\n";
    std::string text = "SupportResolution:18\r\nSupportResolution:12\r\nSupportResolution:17\r\n";
    Json::Value out;
    if (config.read("VideoOut", out)) {
        const Json::Value& mode = Utils::jsonMember(Utils::jsonIndex(out, 0), "Mode");
        const int width = Utils::jsonToInt(Utils::jsonMember(mode, "Width"));
        const int height = Utils::jsonToInt(Utils::jsonMember(mode, "Height"));
        for (const Resolution& r : kResolutions) {
            if (r.width == width && height != 0 && (r.palHeight == height || r.ntscHeight == height)) {
                text += "DefaultResolution:" + std::to_string(r.code) + "\r\n";
                break;
            }
        }
    }
    request.itemText += text;
    return 0;
}

int onSetVideoStandard(F4Request& request)
{
    int standard = 0;
    int code = 0;
    eachF4Line(request.whole, [&](const std::string& key, const std::string& value) {
        if (key == "DefaultItem")
            standard = std::atoi(value.c_str());
        else if (key == "DefaultResolution")
            code = std::atoi(value.c_str());
        return true;
    });
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnSetVideoStandard");
    if (!config)
        return 1;
    if (standard >= 0 && standard < static_cast<int>(std::size(kStandards)))
        config.write("VideoStandard", Json::Value(kStandards[standard]));
    // A code without a row, or without a height for the standard, would
    // write a picture of no size into every output: the outputs stay.
    const Resolution* row = nullptr;
    for (const Resolution& r : kResolutions) {
        if (r.code == code) {
            row = &r;
            break;
        }
    }
    const int height = row == nullptr ? 0 : standard == 0 ? row->palHeight : row->ntscHeight;
    if (row == nullptr || height == 0)
        return 1;
    Json::Value out;
    if (!config.read("VideoOut", out)) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return 1;
    }
    if (out.isArray()) {
        for (Json::Value& element : out) {
            // An element or a "Mode" of another kind is left as stored.
            Json::Value* mode = element.isObject() ? Utils::jsonMemberToWrite(element, "Mode") : nullptr;
            if (mode == nullptr || !(mode->isObject() || mode->isNull()))
                continue;
            (*mode)["Width"] = row->width;
            (*mode)["Height"] = height;
        }
    }
    config.write("VideoOut", out);
    return 0;
}

int onQueryRecordGeneral(F4Request& request)
{
    if (!haveMagicBox("Zolva::DVRIP::CmdsConfigUpdate::OnQueryRecordGeneral"))
        return 1;
    std::string text;
    auto line = [&](const char* name, int value) { text += std::string(name) + ":" + std::to_string(value) + "\r\n"; };
    line("IsGeneralRecord", flag(getProductDefinition("IsGeneralRecord")));
    line("IsAlarmRecord", 1);
    line("IsMoveDetectRecord", 1);
    line("IsLocalStore", flag(getProductDefinition("IsLocalStore")));
    line("IsRemoteStore", flag(getProductDefinition("IsRemoteStore")));
    line("IsRedunancyStore", 0);
    line("IsLocalurgentStore", flag(getProductDefinition("IsLocalurgentStore")));
    request.itemText = text;
    return 0;
}

int onStreamMediaInfo(F4Request& request)
{
    if (!Component::getLocalInstance<Manager::IMagicBox>()) {
        DVRIP_ERROR("%s::%s:%d Failed to get magic box component!\n", __FILE__,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnFunStringProtorol", __LINE__);
        return 1;
    }
    const Json::Value vendor = getProductDefinition("Vendor");
    if (!vendor.isString() || vendor.asString() != "KVR" || request.method != "GetParameterNames")
        return f4Unchanged;
    // OnQueryStreamMediaInfo
    request.itemText = "ProtocolType:SIP\r\n";
    return 0;
}

int onQuerySubmodules(F4Request& request)
{
    request.itemText.clear();
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQuerySubmodules");
    if (!config)
        return 1;
    Json::Value modules;
    if (!config.read("SubModules", modules)) {
        DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
        return 64;
    }
    const Json::ArrayIndex count = modules.isArray() ? modules.size() : 0;
    std::string text = " SubModuleNum:" + std::to_string(count) + "\r\n";
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const Json::Value& m = modules[i];
        text += "ModuleName:" + Utils::jsonGetString(m, "ModuleName") + "\r\n";
        text += "HardWareVersion:" + Utils::jsonGetString(m, "HardWareVersion") + "\r\n";
        text += "SoftwareVersion:" + Utils::jsonGetString(m, "SoftwareVersion") + "\r\n";
    }
    request.itemText = text;
    return 0;
}

namespace {

// The names of the storage devices from the storage factory; false without
// a factory or a list.
bool storageNames(Json::Value& names)
{
    Component::IClient* client = nullptr;
    Component::IFactoryUnknown* unknown = Component::Detail::CComponentHelper::getComponentFactory(
        Storage::IDevStorage::iid(), Component::localClassId, Component::emptyServerInfo, client);
    auto* factory = dynamic_cast<Storage::IDevStorage::IFactory*>(unknown);
    const bool listed = factory != nullptr && factory->getCollect(names);
    if (client != nullptr)
        Component::Detail::releaseUnknown(client);
    return listed;
}

}  // namespace

int onQueryDiskDamageLevel(F4Request& request)
{
    request.itemText.clear();
    Json::Value names;
    if (!storageNames(names) || !names.isArray() || names.empty())
        return 1;
    std::string text = "DiskDamageLevel:";
    for (Json::ArrayIndex i = 0; i < names.size(); ++i) {
        const std::string name = textOf(names[i]);
        Component::TComPtr<Storage::IDevStorage> device = Component::getComponentInstance<Storage::IDevStorage>(
            name, Component::localClassId, Component::emptyServerInfo);
        if (!device) {
            request.itemText = text;
            return 1;
        }
        Json::Value info;
        device->getDeviceInfo(info);
        const Json::Value& partitions = Utils::jsonMember(info, "Partitions");
        if (!partitions.isArray()) {
            request.itemText = text;
            return 1;
        }
        uint32_t total = 0;
        for (const Json::Value& partition : partitions) {
            uint64_t bad = 0;
            device->getBadBlock(Utils::jsonGetString(partition, "Name").c_str(), bad);
            total += static_cast<uint32_t>(bad);
        }
        const uint32_t d = total >> 21;
        const int level = d >= 5 ? 3 : d == 0 ? 0 : 1;
        int number = Utils::jsonToInt(Utils::jsonMember(info, "PhysicNo")) + 1;
        const std::string volume = Utils::jsonGetString(info, "Volume");
        if (volume == "RaidVolume")
            number += 18;
        else if (volume == "iSCSI")
            number += 24;
        if (i > 0)
            text += "&&";
        text += std::to_string(number) + ":" + std::to_string(level);
    }
    request.itemText = text + "\r\n\r\n";
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
