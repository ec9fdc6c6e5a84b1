// The identity records of 0xA4: the summary of versions and hardware
// counts (1), the fixed answers (3, 5), the device identifier (7), the
// account-name limits (9), partition support (33) and the platform's
// redirect of an auto-registration link (104).
#include <cctype>
#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "app/local/IStorage.h"
#include "dvrip/src/autoreg/AutoRegisterManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

constexpr uint32_t kSummarySize = 32;
constexpr size_t kRedirectValueSize = 64;

// "Total" of the storage's port information of a kind: 0 without a storage
// component, 2 when it cannot say.
uint8_t portTotal(Storage::IStorage* storage, const char* type)
{
    if (storage == nullptr)
        return 0;
    Json::Value info;
    if (!storage->getPortInfo(type, info))
        return 2;
    return static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(info, "Total"), 8));
}

// Digits only, at most nine of them.
bool parseCount(const char* text, int& value)
{
    size_t n = std::strlen(text);
    if (n == 0 || n > 9)
        return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

int GetFSInform(CmdsDVRInfo& op)
{
    uint8_t r[kSummarySize] = {};
    r[0] = static_cast<uint8_t>(Utils::jsonToInt(getProductDefinition("MajorVersion")));
    r[1] = static_cast<uint8_t>(Utils::jsonToInt(getProductDefinition("MinorVersion")) / 10);
    int channels = CDVRIPMagicBox::instance()->getChannelCount();
    r[2] = static_cast<uint8_t>(channels >= 256 ? 255 : channels);
    r[3] = static_cast<uint8_t>(getAudioInCount());
    r[4] = static_cast<uint8_t>(getAlarmInCount());
    r[5] = static_cast<uint8_t>(getAlarmOutCount());
    Component::TComPtr<Storage::IStorage> storage = Component::getLocalInstance<Storage::IStorage>();
    r[6] = portTotal(storage.get(), "SATA");
    int wired = countNetInterfaces().wired;
    if (wired == 0)
        DVRIP_TRACE("CmdsDVRInfo::GetFSInform>>>>>no Net !!!!\n");
    r[7] = static_cast<uint8_t>(wired);
    r[30] = wired >= 2 ? 1 : 0;
    r[8] = portTotal(storage.get(), "USB");
    r[9] = 1;
    std::string web = Utils::jsonToText(getProductDefinition("WebVersion"));
    std::memcpy(r + 18, web.data(), web.size() < 4 ? web.size() : 4);
    if (Component::getLocalInstance<Manager::IMagicBox>()) {
        Json::Value vga = getProductDefinition("VGAVideoOutputChannels");
        r[28] = vga.isNull() ? 0 : static_cast<uint8_t>(Utils::jsonToInt(vga));
        int year, month, day;
        parseBuildDate(getProductDefinition("BuildDate"), year, month, day);
        writeLE16(r + 12, static_cast<uint16_t>(year));
        r[14] = static_cast<uint8_t>(month);
        r[15] = static_cast<uint8_t>(day);
    }
    // No media manager nor audio output exists here: one each, as the
    // device reports when it cannot read them.
    r[26] = 1;
    r[27] = 1;
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQueryNotSupported(CmdsDVRInfo& op)
{
    op.replyHead()[16] = 2;
    return op.appendReply(nullptr, 0) ? 0 : -1;
}

int onQueryFixedRecord(CmdsDVRInfo& op)
{
    uint8_t r[16] = {};
    writeLE32(r + 4, 1);
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQueryDevId(CmdsDVRInfo& op)
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box) {
        DVRIP_ERROR("%s::%s:%d Failed to get magicBox component!\n", __FILE__, "CmdsDVRInfo::onQueryDevId", __LINE__);
        return -1;
    }
    std::string serial;
    box->getSerialNo(serial);
    return op.appendReply(serial.data(), static_cast<uint32_t>(serial.size())) ? 0 : -1;
}

int onQueryAccountLimits(CmdsDVRInfo& op)
{
    uint8_t r[32] = {};
    bool shortNames = Utils::jsonToText(getProductDefinition("Vendor")) == "Pellinox";
    r[1] = shortNames ? 12 : 32;
    r[2] = shortNames ? 12 : 32;
    return op.appendReply(r, sizeof r) ? 0 : -1;
}

int onQueryPartitionSupport(CmdsDVRInfo& op)
{
    std::string text = std::string("support_part:") + formatDecimal(0) + "\r\n" + "max_partnum:" + formatDecimal(0) +
                       "\r\n" + "\r\n";
    return op.appendReply(text.data(), static_cast<uint32_t>(text.size())) ? 0 : -1;
}

int onPlatformRedirect(CmdsDVRInfo& op)
{
    std::string text = op.requestText();
    char address[kRedirectValueSize] = {};
    char port[kRedirectValueSize] = {};
    char retry[kRedirectValueSize] = {};
    int portNumber = 0;
    int retries = 0;
    if (getTextValue(text.c_str(), "IPAddress", address, sizeof address) != 0 ||
        getTextValue(text.c_str(), "Port", port, sizeof port) != 0 ||
        getTextValue(text.c_str(), "Retry", retry, sizeof retry) != 0 || address[0] == 0 ||
        !parseCount(port, portNumber) || portNumber > 65535 || !parseCount(retry, retries)) {
        DVRIP_ERROR("%s:%d,platform send  redirect parameters error!\n", __FILE__, __LINE__);
        return -1;
    }
    DVRIP_TRACE(">>>>>>>>>>>dataInfo:%s\n", text.c_str());
    DVRIP_TRACE(">>>>>>>>>>arsIP:%s, arsPort:%s,tryTimes:%s\n", address, port, retry);
    // Only the registration task of this very link is redirected; other
    // links have none.
    conn* c = op.getConn();
    if (c != nullptr && c->autoRegId >= 0)
        CAutoRegisterManager::instance()->redirect(c->autoRegId, address, portNumber, retries);
    return 0;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
