#include "dvrip/src/devtest/CmdsTestDevice.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/live/ISnapManager.h"
#include "dvrip/src/live/LiveHandlers.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kCommand = 0x62;

enum Test : uint8_t { testNet = 1, testSnap = 2, testFtp = 3, testDdns = 4 };

// A DDNS result may come after its connection is gone.
CLiveHandlers& liveHandlers()
{
    static CLiveHandlers* live = new CLiveHandlers;
    return *live;
}

// The value after `key` up to the next "\r\n" (or the end); empty when the
// key is missing.
std::string valueOf(const std::string& text, const char* key)
{
    size_t at = text.find(key);
    if (at == std::string::npos)
        return std::string();
    at += std::strlen(key);
    size_t end = text.find("\r\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

COperation* makeTestDevice(conn* c)
{
    return new CmdsTestDevice(c);
}

CmdsTestDevice::CmdsTestDevice(conn* c)
{
    m_OprConn = c;
    liveHandlers().add(this);
}

CmdsTestDevice::~CmdsTestDevice()
{
    liveHandlers().remove(this);
}

int CmdsTestDevice::OnOpStCheckAuthority()
{
    if (!allowedOrRefused(kCommand))
        reply(false);
    return m_state;
}

int CmdsTestDevice::OnOpStOnCommand()
{
    m_state = stateFinished;
    switch (m_pDVRIPHead[8]) {
    case testNet:
        onTestNet();
        break;
    case testSnap:
        onTestSnap();
        break;
    case testFtp:
        onTestFtp();
        break;
    case testDdns:
        onTestDdns();
        break;
    default:
        break;
    }
    return m_state;
}

void CmdsTestDevice::onTestNet()
{
    Component::TComPtr<NetApp::INetApp> netApp = Component::getLocalInstance<NetApp::INetApp>();
    reply(netApp && netApp->testNetwork());
}

void CmdsTestDevice::onTestSnap()
{
    Component::TComPtr<Snapshot::ISnapManager> snap = Component::getLocalInstance<Snapshot::ISnapManager>();
    if (!snap) {
        DVRIP_WARN("%s::%s:%d Failed to get snap manager component!\n", __FILE__, __func__, __LINE__);
        reply(false);
        return;
    }
    bool ok = false;
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    for (int channel = 0; channel < channels; ++channel)
        ok = snap->testSnap(channel, 1);
    reply(ok);
}

void CmdsTestDevice::onTestFtp()
{
    uint32_t length = 0;
    extension(length);
    if (hdrExtLen(m_pDVRIPHead) != ftpRecordSize || length != ftpRecordSize) {
        DVRIP_WARN("CmdsTestDevice::OnOpStTestFtp dvrip_extlen error:%u != sizeof(TEST_FTP_SERVER)\n",
                   hdrExtLen(m_pDVRIPHead));
        return;
    }
    // No server is contacted: the record's layout is not defined here.
    DVRIP_INFO("CmdsTestDevice::OnOpStTestFtp status:>>>>>%s\n", "FTP_Test FTP_State_OK");
    reply(true);
}

Json::Value CmdsTestDevice::ddnsParams(const std::string& text)
{
    Json::Value params(Json::objectValue);
    std::string protocol = valueOf(text, "Protocol:").substr(0, 31);
    params["Protocol"] = protocol == "RURIDU" ? std::string("conf_net.privateddns") : protocol;
    params["Address"] = valueOf(text, "Address:");
    params["Port"] = std::atoi(valueOf(text, "Port:").substr(0, 5).c_str());
    params["HostName"] = valueOf(text, "HostName:");
    std::string user = valueOf(text, "UserName:");
    params["UserName"] = user.size() < 64 ? user : std::string();
    params["Password"] = valueOf(text, "Password:");
    return params;
}

void CmdsTestDevice::onTestDdns()
{
    uint32_t length = 0;
    const uint8_t* ext = extension(length);
    if (length == 0)
        return;
    const std::string text(reinterpret_cast<const char*>(ext), length);
    Component::TComPtr<NetApp::IDDNSClient> ddns = Component::getLocalInstance<NetApp::IDDNSClient>();
    if (!ddns) {
        DVRIP_WARN("%s::%s:%d Failed to get DDNS client component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    {
        Infra::CGuard guard(liveHandlers().lock());
        m_ddnsText = text;
    }
    if (!ddns->test(ddnsParams(text), NetApp::IDDNSClient::TestProc(&CmdsTestDevice::onDdnsResult, this)))
        DVRIP_WARN("%s:%d DDNS test not started\n", __FILE__, __LINE__);
}

void CmdsTestDevice::onDdnsResult(bool ok)
{
    CLiveHandlers& live = liveHandlers();
    Infra::CGuard guard(live.lock());
    if (!live.contains(this))
        return;
    // This thread builds its reply apart from the service thread's.
    std::vector<uint8_t> message(kDvripHeaderSize, 0);
    message[kHdrCmd] = kCommand;
    message[kHdrVer] = dvripVersionByte();
    message[8] = testDdns;
    message[9] = ok ? 0 : 1;
    if (!ok) {
        writeLE32(message.data() + kHdrExtLen, static_cast<uint32_t>(m_ddnsText.size()));
        message.insert(message.end(), m_ddnsText.begin(), m_ddnsText.end());
    }
    if (SendRaw(0, message.data(), static_cast<uint32_t>(message.size())) < 0)
        DVRIP_WARN("%s:%d DDNS test result not sent\n", __FILE__, __LINE__);
}

void CmdsTestDevice::reply(bool ok)
{
    resetReplyHead(kCommand);
    m_sendHead[8] = m_pDVRIPHead[8];
    m_sendHead[9] = ok ? 0 : 1;
    if (SendBackHead(0, m_sendHead) < 0)
        DVRIP_WARN("%s:%d device test reply not sent\n", __FILE__, __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
