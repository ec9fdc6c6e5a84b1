#include "dvrip/src/config/DeviceCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/compact/ILocalAlarmSetCompact.h"
#include "dvrip/src/compact/IModifyChannelTitleCompact.h"
#include "dvrip/src/compact/ITimeManagerCompact.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

using namespace Zolva2ProtocolCompact;

constexpr size_t kSwitchCount = 20;
constexpr size_t kSwitchOffset = 12;
// Bytes the title converter gets per channel.
constexpr int kTitleBytesPerChannel = 64;
constexpr size_t kTitleMax = 256;
constexpr size_t kMacLength = 17;
constexpr size_t kInterfaceNameMax = 31;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

int onDeviceTime(CmdsConfigUpdate& operation)
{
    const uint8_t* head = operation.requestHead();
    uint8_t result = 1;
    Component::TComPtr<ITimeManagerCompact> compact =
        Component::getComponentInstance<ITimeManagerCompact>(operation.loginSelection());
    if (compact) {
        if (head[8] == 1) {
            // The fields as sent: the compact judges them.
            Infra::CTime time;
            time.year = head[16] + 2000;
            time.month = head[17];
            time.day = head[18];
            time.hour = head[19];
            time.minute = head[20];
            time.second = head[21];
            result = compact->setSystemTime(time) ? 0 : 1;
        } else if (head[8] == 0) {
            result = 0;
        }
    }
    return operation.sendTimeReply(result);
}

int onLocalAlarm(CmdsConfigUpdate& operation)
{
    const uint8_t* head = operation.requestHead();
    uint8_t* reply = operation.replyHead();
    const uint8_t sub = head[8];
    operation.resetReplyHead(0xE3);
    reply[8] = sub;
    reply[9] = 1;

    Component::TComPtr<ILocalAlarmSetCompact> compact =
        Component::getComponentInstance<ILocalAlarmSetCompact>(operation.loginSelection());
    if (!compact) {
        DVRIP_ERROR("%s:%d Failed to get LocalAlarmSetCompact component!\n", __FILE__, __LINE__);
        return operation.sendReplyHead();
    }
    uint8_t switches[kSwitchCount];
    std::memset(switches, 2, sizeof switches);
    int32_t length = kSwitchCount;
    uint8_t hasOutputs = 0;
    if (sub == 2 || sub == 3 || sub == 6)
        std::memcpy(switches, head + kSwitchOffset, kSwitchCount);
    bool done = false;
    switch (sub) {
    case 0: done = compact->getAlarmInEnable(switches, length); break;
    case 1: done = compact->getAlarmOutState(switches, length, hasOutputs); break;
    case 2: done = compact->setAlarmInEnable(switches, length); break;
    case 3: done = compact->setAlarmOutState(switches, length); break;
    case 5: done = compact->getAlarmOutMode(switches, length); break;
    case 6: done = compact->setAlarmOutMode(switches, length); break;
    default: break;
    }
    if (!done) {
        DVRIP_ERROR("%s:%d operate failed![%d]\n", __FILE__, __LINE__, sub);
        return operation.sendReplyHead();
    }
    reply[9] = 0;
    if (sub == 0 || sub == 1 || sub == 5) {
        const size_t n = static_cast<size_t>(std::clamp<int32_t>(length, 0, kSwitchCount));
        std::memcpy(reply + kSwitchOffset, switches, n);
    }
    if (sub == 1)
        reply[10] = hasOutputs;
    return operation.sendReplyHead();
}

int onChannelTitles(CmdsConfigUpdate& operation)
{
    uint8_t* reply = operation.replyHead();
    operation.resetReplyHead(0);
    CABuffer& replies = sharedReplyBuffer();
    replies.reset(0);
    int size = CDVRIPMagicBox::instance()->getChannelCount() * kTitleBytesPerChannel + 1;
    std::vector<char> titles(static_cast<size_t>(size), 0);
    int length = size;
    if (CDVRIPConfigManager::instance()->getChannelTitleConfig(titles.data(), -1, &length) != 0)
        return -1;
    reply[kHdrCmd] = 0xB8;
    reply[8] = 1;
    writeLE32(reply + kHdrExtLen, static_cast<uint32_t>(length));
    std::vector<uint8_t> message(reply, reply + kDvripHeaderSize);
    message.insert(message.end(), titles.begin(), titles.begin() + length);
    if (replies.append(message.data(), static_cast<uint32_t>(message.size())) < 0)
        return -1;
    return operation.sendReply(replies.data(), replies.length());
}

int onModifyChannelTitle(CmdsConfigUpdate& operation)
{
    Component::TComPtr<IModifyChannelTitleCompact> compact =
        Component::getComponentInstance<IModifyChannelTitleCompact>(operation.loginSelection());
    if (!compact) {
        DVRIP_ERROR("%s:%d Failed to get ModifyChannelTitleCompact component!\n", __FILE__, __LINE__);
        return -1;
    }
    uint32_t length = 0;
    const uint8_t* ext = operation.extension(length);
    std::vector<std::string> titles = splitFields(textUpToNul(ext, length), "&&", true);
    if (titles.empty()) {
        DVRIP_WARN("%s:%d invalid extend data\n", __FILE__, __LINE__);
        return -1;
    }
    for (const std::string& title : titles) {
        if (title.size() > kTitleMax) {
            DVRIP_ERROR("%s:%d len(channel name) > 256!\n", __FILE__, __LINE__);
            return -1;
        }
    }
    return compact->modifyChannelTitle(titles) ? 0 : -1;
}

int onModifyMAC(CmdsConfigUpdate& operation)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnModifyMAC");
    Json::Value network;
    if (!access || !access.read("Network", network))
        return -1;
    const std::string name =
        Utils::jsonToText(Utils::jsonMember(network, "DefaultInterface")).substr(0, kInterfaceNameMax);

    const uint8_t* head = operation.requestHead();
    uint32_t length = 0;
    const uint8_t* ext = operation.extension(length);
    if (head[8] != 0)
        return -1;
    if (length == 0 || length > kMacLength || ext == nullptr) {
        DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
        DVRIP_TRACE("CmdsConfigUpdate::OnModifyMAC:Error ExtLen:%d\n", static_cast<int>(length));
        return -1;
    }
    char mac[kMacLength + 1] = {};
    std::memcpy(mac, ext, length);
    for (size_t i = 2; i < kMacLength; i += 3) {
        if (mac[i] != ':') {
            DVRIP_TRACE("CmdsConfigUpdate::OnModifyMAC==>input MAC format error\n");
            return -1;
        }
    }
    for (size_t i = 0; i < kMacLength; ++i) {
        if (i % 3 == 2)
            continue;
        if (!isHexDigit(mac[i])) {
            DVRIP_TRACE("CmdsConfigUpdate::OnModifyMAC:Mac enter is wrong\n");
            return -1;
        }
        DVRIP_TRACE("CmdsConfigUpdate::OnModifyMAC:MAC enter is right\n");
    }
    // Only an interface that the table describes takes the address: a name
    // it lacks would add an interface of its own.
    const Json::Value& current = Utils::jsonMember(network, name);
    Json::Value* member = current.isObject() ? Utils::jsonMemberToWrite(network, name) : nullptr;
    if (member == nullptr) {
        DVRIP_TRACE("CmdsConfigUpdate::OnModifyMAC: no interface [%s] in Network\n", name.c_str());
        return -1;
    }
    (*member)["PhysicalAddress"] = std::string(mac, kMacLength);
    access.write("Network", network);
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
