// 0x68: a connection's event subscriptions and the state reports of the
// event kinds (reply 0x69).
#include <json/value.h>

#include <vector>

#include "app/local/IDeviceDiscovery.h"
#include "app/local/IMagicBox.h"
#include "app/local/IPtz.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/EventTexts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr int kNetMonitorAbort = 38;
constexpr int kAlarmIPC = 47;
constexpr int kPtzStatus = 23;
constexpr int kDiscovery = 29;

Component::TComPtr<Comm::IPtz> channelPtz(int channel)
{
    return Component::getComponentInstance<Comm::IPtz>(channel, Component::ComSelChannelInfo());
}

}  // namespace

bool CmdsDVRInfo::isSubscribed(int code) const
{
    if (code < 0 || code >= eventCodeCount)
        return false;
    return (m_events[code / 32].load(std::memory_order_relaxed) >> (code % 32)) & 1;
}

void CmdsDVRInfo::setSubscribed(int code, bool on)
{
    if (code < 0 || code >= eventCodeCount)
        return;
    uint32_t bit = 1u << (code % 32);
    if (on)
        m_events[code / 32].fetch_or(bit, std::memory_order_relaxed);
    else
        m_events[code / 32].fetch_and(~bit, std::memory_order_relaxed);
}

bool CmdsDVRInfo::startDiscovery()
{
    Component::TComPtr<NetApp::IDeviceDiscovery> discovery = Component::getLocalInstance<NetApp::IDeviceDiscovery>();
    if (!discovery)
        return false;
    discovery->attach(NetApp::IDeviceDiscovery::Proc(&CmdsDVRInfo::onDeviceDiscovered, this));
    discovery->start(1);
    m_discovery = true;
    return true;
}

void CmdsDVRInfo::stopDiscovery()
{
    Component::TComPtr<NetApp::IDeviceDiscovery> discovery = Component::getLocalInstance<NetApp::IDeviceDiscovery>();
    if (!discovery)
        return;
    discovery->stop();
    discovery->detach(NetApp::IDeviceDiscovery::Proc(&CmdsDVRInfo::onDeviceDiscovered, this));
    m_discovery = false;
}

int CmdsDVRInfo::sendEventMessage(uint8_t* head, const void* data, uint32_t length)
{
    head[kHdrCmd] = 0x69;
    head[3] = dvripVersionByte();
    writeLE32(head + kHdrExtLen, length);
    std::vector<uint8_t> message(head, head + kDvripHeaderSize);
    if (length != 0)
        message.insert(message.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return SendBackMessage(0, message.data(), static_cast<uint32_t>(message.size()));
}

void CmdsDVRInfo::attachEventProcs()
{
    m_appEventsAttached = CAppEventCenter::instance()->attach(CAppEventCenter::Proc(&CmdsDVRInfo::onAppEvent, this));
    DVRIP_TRACE("%s:%d,>>>>>>>>>>>>>>>>>>>>>>>>>DvrInfo attach onAppEvent.\n", __FILE__, __LINE__);
    m_ptzChannels = CDVRIPMagicBox::instance()->getChannelCount();
    for (int c = 0; c < m_ptzChannels; ++c) {
        Component::TComPtr<Comm::IPtz> ptz = channelPtz(c);
        if (ptz)
            ptz->attachStatusProc(Comm::IPtz::StatusProc(&CmdsDVRInfo::onPTZStatus, this));
    }
}

void CmdsDVRInfo::detachEventProcs()
{
    if (m_appEventsAttached)
        CAppEventCenter::instance()->detach(CAppEventCenter::Proc(&CmdsDVRInfo::onAppEvent, this));
    m_appEventsAttached = false;
    for (int c = 0; c < m_ptzChannels; ++c) {
        Component::TComPtr<Comm::IPtz> ptz = channelPtz(c);
        if (ptz)
            ptz->detachStatusProc(Comm::IPtz::StatusProc(&CmdsDVRInfo::onPTZStatus, this));
    }
    if (m_discovery)
        stopDiscovery();
}

namespace Query {

namespace {

bool isEventFiltered(int code)
{
    if (!Component::getLocalInstance<Manager::IMagicBox>()) {
        DVRIP_WARN("%s:%d, get IMagicBox Component is failed!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value filter = getProductDefinition("ZV2EventFilter");
    if (!filter.isObject())
        return false;
    const Json::Value& all = filter["FilterAll"];
    if (all.isBool() && all.asBool())
        return true;
    const Json::Value& table = filter["FilterTable"];
    for (Json::ArrayIndex i = 0; table.isArray() && i < table.size(); ++i) {
        if (Utils::jsonToInt(table[i]) == code)
            return true;
    }
    return false;
}

// A state report: header byte 8 = 1, byte 12 = the code, then the data.
void sendReport(CmdsDVRInfo& op, int code, const void* data, uint32_t length)
{
    uint8_t head[kDvripHeaderSize] = {};
    head[8] = 1;
    head[12] = static_cast<uint8_t>(code);
    op.sendEventMessage(head, data, length);
}

void sendReportText(CmdsDVRInfo& op, int code, const std::string& text)
{
    sendReport(op, code, text.data(), static_cast<uint32_t>(text.size()));
}

void sendReportWord(CmdsDVRInfo& op, int code, uint32_t word)
{
    uint8_t data[4];
    writeLE32(data, word);
    sendReport(op, code, data, sizeof data);
}

bool reportPtzStatus(CmdsDVRInfo& op)
{
    int channels = CDVRIPMagicBox::instance()->getChannelCount();
    if (channels != 1)
        return false;
    bool sent = false;
    for (int c = 0; c < channels; ++c) {
        Component::TComPtr<Comm::IPtz> ptz = channelPtz(c);
        Json::Value status;
        if (!ptz || !ptz->getStatus(status) || status.isNull()) {
            DVRIP_WARN("%s:%d, getStatus is failed!\n", __FILE__, __LINE__);
            continue;
        }
        if (!isPtzStatus(status))
            return false;
        sendReportText(op, kPtzStatus, ptzStatusText(c, status, 1023));
        sent = true;
    }
    return sent;
}

// True when the code is one that reports (also when nothing could be
// sent for it).
bool sendEventState(CmdsDVRInfo& op, int code)
{
    CAppEventCenter* center = CAppEventCenter::instance();
    switch (code) {
    case 1: case 2: case 3: case 4: case 6: case 7: {
        uint32_t mask = 0;
        for (int i = 0; i < 32; ++i) {
            if (center->getEventState(code, i) == 1)
                mask |= 1u << i;
        }
        sendReportWord(op, code, mask);
        return true;
    }
    case kPtzStatus:
        return reportPtzStatus(op);
    case 25: case 26: case 27: case 28: case 43: {
        Json::Value data = center->getEventData(code, 0);
        bool stop = Utils::jsonToInt(Utils::jsonMember(data, "internalAction")) != 1;
        std::string text;
        if (trafficEventText(code, data, stop ? 1 : 0, text))
            sendReportText(op, code, text);
        return true;
    }
    case 190:
        sendReportText(op, code, storageEventText(center->getEventState(190, 0) != 1));
        return true;
    default:
        return false;
    }
}

int sendAck(CmdsDVRInfo& op, uint8_t result)
{
    uint8_t* head = op.replyHead();
    head[16] = result;
    return op.sendEventMessage(head, nullptr, 0);
}

bool subscribeEvent(CmdsDVRInfo& op, int code)
{
    op.replyHead()[16] = 0;
    if (code == kNetMonitorAbort)
        return false;  // net-monitor events go per channel (operation 5)
    if (code == kDiscovery) {
        if (!op.startDiscovery())
            return false;
    } else {
        op.setSubscribed(code, true);
    }
    sendAck(op, 0);
    return true;
}

int perChannelState(CmdsDVRInfo& op, int code, int event)
{
    const uint8_t* request = op.request();
    int channel = static_cast<int16_t>(readLE16(request + 20)) - 1;
    int local = CDVRIPMagicBox::instance()->getLocalChannelCount();
    if (channel != -1 && channel < local - 1)
        return sendAck(op, 1);
    CAppEventCenter* center = CAppEventCenter::instance();
    if (channel != -1) {
        sendReportWord(op, code, static_cast<uint32_t>(center->getEventState(event, channel)));
        return 0;
    }
    for (int i = local; i < local + 32; ++i)
        sendReportWord(op, code, static_cast<uint32_t>(center->getEventState(event, i)));
    return sendAck(op, 1);
}

}  // namespace

int OnEventSubscribe(CmdsDVRInfo& op)
{
    sharedReplyBuffer().reset(0);
    op.resetReplyHead(0x69);
    const uint8_t* request = op.request();
    uint8_t* head = op.replyHead();
    int operation = request[8];
    int code = request[12];
    head[8] = request[8];
    head[12] = request[12];
    if (!isEventCode(code))
        return sendAck(op, 1);
    if (operation == 2 && isEventFiltered(code))
        return sendAck(op, 1);
    bool perChannel = code == 1 || code == kNetMonitorAbort;
    int event = code == 1 ? kAlarmIPC : kNetMonitorAbort;
    switch (operation) {
    case 2:
        if (!subscribeEvent(op, code))
            return sendAck(op, 1);
        [[fallthrough]];
    case 1:
        return sendEventState(op, code) ? 0 : sendAck(op, 1);
    case 3:
        if (code == kDiscovery)
            op.stopDiscovery();
        else
            op.setSubscribed(code, false);
        return sendAck(op, 0);
    case 4:
        return perChannel ? perChannelState(op, code, event) : sendAck(op, 1);
    case 5:
    case 6:
        if (!perChannel)
            return sendAck(op, 1);
        op.setSubscribed(event, operation == 5);
        return sendAck(op, 0);
    default:
        return sendAck(op, 1);
    }
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
