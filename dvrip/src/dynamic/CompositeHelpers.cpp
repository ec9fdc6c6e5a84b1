#include "dvrip/src/dynamic/CompositeHelpers.h"

#include <cstdlib>

#include <json/value.h>

#include "app/local/ILogicDeviceManager.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/record/IVideoComposite.h"
#include "dvrip/src/record/PlaybackCompressHelper.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace DVRIP {

namespace {

struct CompositeError {
    unsigned int code;
    const char* word;
};

const CompositeError kCompositeErrors[] = {
    {0x100C0002u, "PreviewOpened"},
    {0x100C0003u, "CompressOpened"},
    {0x100C0004u, "ResouceLimited"},
};

constexpr int kMaxCompressModes = 18;

}  // namespace

int getCompressPlayChannel()
{
    Component::TComPtr<DeviceManager::ILogicDeviceManager> manager =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    if (!manager)
        return -1;
    Json::Value table;
    manager->getTable("Input", table);
    if (!table.isObject() || !table.isMember("Input") || !table["Input"].isObject())
        return -1;
    const Json::Value& play = table["Input"]["CompressPlay"];
    if (!play.isArray() || play.empty() || !play[0].isInt())
        return -1;
    return play[0].asInt();
}

bool getCompressSupportModes(std::string* text)
{
    const int channel = getCompressPlayChannel();
    if (channel == -1 || text == nullptr)
        return false;
    Component::TComPtr<Media::IVideoComposite> composite = Component::getLocalInstance<Media::IVideoComposite>();
    if (!composite)
        return false;
    int modes[kMaxCompressModes] = {kMaxCompressModes};
    int count = kMaxCompressModes;
    if (!composite->getPlaybackCompressModes(channel, modes, &count))
        return false;
    if (count > kMaxCompressModes)
        count = kMaxCompressModes;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            *text += ',';
        *text += std::to_string(playbackSpeedOfIndex(modes[i]));
    }
    return true;
}

bool getResolutionCode(const std::string& name, int* code)
{
    const std::string wanted = name == "2CIF" ? std::string("BCIF") : name;
    const NameValue* found = findNameValueByName(Config::kResolutionNames, wanted.c_str());
    *code = found != nullptr ? found->value : 3;
    return found != nullptr;
}

bool parseSubChannels(const std::string& text, std::vector<int>* channels)
{
    for (const std::string& item : splitFields(text, "&", false)) {
        if (item.empty())
            break;
        channels->push_back(std::atoi(item.c_str()) - 1);
    }
    return true;
}

int getMultiPreviewChannel(const std::string& request)
{
    if (request.find("SplitType") == std::string::npos || request.find("Channel") == std::string::npos) {
        DVRIP_ERROR("%s:%d invalid params!!!\n", __FILE__, __LINE__);
        return -1;
    }
    const int windows = std::atoi(CNetDynamicManager::GetValue("SplitType", request).c_str());
    const int channel = std::atoi(CNetDynamicManager::GetValue("Channel", request).c_str());
    Component::TComPtr<Media::IVideoComposite> composite = Component::getLocalInstance<Media::IVideoComposite>();
    if (!composite) {
        DVRIP_ERROR("%s:%d Failed to get IVideoComposite component!!!\n", __FILE__, __LINE__);
        return -1;
    }
    int mode = 0;
    if (!playbackIndexOfSpeed(windows, mode)) {
        DVRIP_ERROR("%s:%d Failed to convertToZolva3Mode!!!\n", __FILE__, __LINE__);
        return -1;
    }
    int preview = -1;
    if (!composite->setMultiPreviewMode(mode, channel, &preview)) {
        DVRIP_ERROR("%s:%d Failed to setMultiPreviewMode!!!\n", __FILE__, __LINE__);
        return -1;
    }
    if (preview == -1) {
        DVRIP_ERROR("%s:%d MultiPreview channel is invalid!!!\n", __FILE__, __LINE__);
        return -1;
    }
    return preview;
}

const char* compositeErrorName(unsigned int code)
{
    for (const CompositeError& e : kCompositeErrors) {
        if (e.code == code)
            return e.word;
    }
    return nullptr;
}

const char* lastCompositeErrorName()
{
    return compositeErrorName(Infra::getLastError());
}

}  // namespace DVRIP
}  // namespace Zolva
