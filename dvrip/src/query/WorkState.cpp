// The work state (0xA1): the header's recording and event bit sets, and by
// the request's type a record of the work-state compact.
#include <cstring>
#include <string>
#include <vector>

#include "app/local/IRecordManager.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/IQueryWorkStateCompact.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

using Zolva2ProtocolCompact::IQueryWorkStateCompact;
using Zolva2ProtocolCompact::RemoteDeviceInfo;

constexpr uint32_t kStateBuffer = 1024;
constexpr uint32_t kReserved1Size = 16;
constexpr uint32_t kReserved2Size = 40;
constexpr size_t kMobileRecord = 64;
constexpr size_t kMobileNameAt = 8;
constexpr size_t kFieldSize = 32;

struct EventBits {
    int code;
    size_t at;
    uint8_t filledBit;
};

// "AlarmLocal", "VideoLoss" and "VideoMotion" of the event centre.
const EventBits kEventBits[] = {{1, 16, 0}, {3, 20, 1}, {2, 24, 2}};

const char* const kMobileKinds[] = {"TD-SCDMA", "WCDMA", "CDMA1x", "EDGE", "EVDO"};

// A text field of a record: up to its first zero, never past its end.
template <size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

int sendReply(CmdsDVRInfo& op, uint8_t status, const void* data, uint32_t length)
{
    sharedReplyBuffer().reset(0);
    op.replyHead()[15] = status;
    if (!op.appendReply(data, length))
        return -1;
    return op.sendShared();
}

void fillStateBits(uint8_t* head)
{
    uint32_t recording = 0;
    Component::TComPtr<Record::IRecordManager> records = Component::getLocalInstance<Record::IRecordManager>();
    if (records) {
        int channels = CDVRIPMagicBox::instance()->getChannelCount();
        for (int i = 0; i < channels; ++i) {
            bool on = false;
            if (records->getState(i, on) && on)
                recording |= 1u << (i % 32);
        }
    }
    writeLE32(head + 9, recording);
    head[13] = 0xFF;
    CAppEventCenter* events = CAppEventCenter::instance();
    for (const EventBits& e : kEventBits) {
        uint32_t bits = 0;
        for (int i = 0; i < 32; ++i) {
            if (events->getEventState(e.code, i) != 0)
                bits |= 1u << i;
        }
        writeLE32(head + e.at, bits);
        head[13] = static_cast<uint8_t>(head[13] & ~(1u << e.filledBit));
    }
}

bool binaryState(bool ok, uint32_t length, uint32_t capacity, std::vector<uint8_t>& out, const uint8_t* buffer)
{
    if (!ok || length > capacity)
        return false;
    out.assign(buffer, buffer + length);
    return true;
}

bool mobileText(IQueryWorkStateCompact& compact, const std::string& request, bool hasExtension, std::string& text)
{
    int32_t index = -1;
    char value[kFieldSize];
    if (hasExtension && getTextField(request, "iEthIndex:", "\r\n", value, sizeof value) &&
        scanDecimals(value, "%d", &index, 1) != 1)
        index = -1;
    uint8_t record[kMobileRecord] = {};
    if (!compact.getMobileNetInfo(&index, record))
        return false;
    for (size_t i = 0; i < std::size(kMobileKinds); ++i) {
        text += kMobileKinds[i];
        text += ":";
        text += formatDecimal(record[i]);
        text += "\r\n";
    }
    const char* name = reinterpret_cast<const char*>(record + kMobileNameAt);
    std::string netType(name, strnlen(name, kMobileRecord - kMobileNameAt));
    if (!netType.empty())
        text += "NetType:" + netType + "\r\n";
    return true;
}

bool remoteDeviceText(IQueryWorkStateCompact& compact, const std::string& request, std::string& text)
{
    char value[kFieldSize];
    if (!getTextField(request, "DisChn:", "\r\n", value, sizeof value)) {
        DVRIP_ERROR("%s:%d request DisChn is invalid\n", __FILE__, __LINE__);
        return false;
    }
    int32_t channel = 0;
    if (scanDecimals(value, "%d", &channel, 1) != 1) {
        DVRIP_ERROR("%s:%d request DisChn is invalid\n", __FILE__, __LINE__);
        return false;
    }
    RemoteDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    if (!compact.getRemoteDeviceInfo(channel, info))
        return false;
    auto line = [&text](const char* key, const std::string& v) { text += key + v + "\r\n"; };
    line("DisChn:", formatDecimal(channel));
    line("DeviceType:", fieldText(info.deviceType));
    line("DeviceName:", fieldText(info.name));
    line("LinkState:", fieldText(info.state));
    line("POEPort:", formatDecimal(info.poePort));
    // The compact's record has no system text.
    line("System:", std::string());
    line("SerialNo:", fieldText(info.serialNo));
    line("VideoInput:", formatDecimal(info.videoInputChannels));
    line("AudioInput:", formatDecimal(info.audioInputChannels));
    line("AlarmOutput:", formatDecimal(info.alarmOutChannels));
    text += "\r\n";
    return true;
}

}  // namespace

int OnQueryWorkState(CmdsDVRInfo& op)
{
    op.resetReplyHead(0xB1);
    uint8_t* head = op.replyHead();
    uint8_t type = op.request()[8];
    head[8] = type;
    fillStateBits(head);
    if (type == 0)
        return sendReply(op, 2, nullptr, 0);

    Component::TComPtr<IQueryWorkStateCompact> compact =
        Component::getComponentInstance<IQueryWorkStateCompact>(op.loginSelection());
    if (!compact) {
        DVRIP_ERROR("%s:%d Failed to get QueryWorkStateCompact component!\n", __FILE__, __LINE__);
        return sendReply(op, 2, nullptr, 0);
    }
    uint32_t extLength = 0;
    op.extension(extLength);
    std::string request = op.requestText();
    std::vector<uint8_t> data;
    bool ok = false;
    uint8_t buffer[kStateBuffer] = {};
    uint32_t length = kStateBuffer;
    switch (type) {
    case 1:
        ok = compact->getRecordState(buffer, length);
        ok = binaryState(ok, length, kStateBuffer, data, buffer);
        break;
    case 3:
        length = kReserved1Size;
        ok = compact->reserved1(buffer, length);
        ok = binaryState(ok, length, kReserved1Size, data, buffer);
        break;
    case 4:
        length = kReserved2Size;
        ok = compact->reserved2(buffer, length);
        ok = binaryState(ok, kReserved2Size, kReserved2Size, data, buffer);
        break;
    case 6:
        length = 0;
        ok = compact->getEventState(buffer, length);
        ok = binaryState(ok, length, kStateBuffer, data, buffer);
        break;
    case 14:
        ok = compact->getExtraRecordState(buffer, length);
        ok = binaryState(ok, length, kStateBuffer, data, buffer);
        break;
    case 13:
    case 17:
    case 18: {
        std::string text;
        if (type == 13) {
            ok = mobileText(*compact.get(), request, extLength != 0, text);
        } else if (type == 18) {
            ok = remoteDeviceText(*compact.get(), request, text);
        } else {
            std::vector<std::string> paths;
            ok = compact->getISCSITargets(paths) && !paths.empty();
            for (const std::string& path : paths)
                text += "ISCSIPath:" + path + "\r\n";
            text += "\r\n";
        }
        data.assign(text.begin(), text.end());
        break;
    }
    default:
        break;
    }
    if (!ok) {
        DVRIP_ERROR("%s:%d operate failed![%d]\n", __FILE__, __LINE__, type);
        return sendReply(op, 2, nullptr, 0);
    }
    return sendReply(op, 0, data.data(), static_cast<uint32_t>(data.size()));
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
