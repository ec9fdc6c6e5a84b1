#include "dvrip/src/config/SipItems.h"

#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const TableSpec kSipTables[] = {{"SIP"}};

constexpr TextField sipText(const char* path, const char* key, uint32_t options = 0)
{
    return TextField{.path = path, .label = key, .options = options};
}

constexpr TextField sipNumber(const char* path, const char* key)
{
    return TextField{.path = path, .format = TextFormat::integer, .parse = TextParse::integer, .label = key};
}

const TextField kSipFields[] = {
    {.path = "SIP.UnregisterOnReboot", .format = TextFormat::boolDigits, .parse = TextParse::boolUnless,
     .label = "UnregisterOnReboot", .word = "0"},
    sipText("SIP.AccoutName", "AccoutName"),
    sipText("SIP.SIPServer", "SIPServer"),
    sipText("SIP.OutboundProxy", "Proxy"),
    sipText("SIP.UserID", "UserID"),
    sipText("SIP.AuthID", "AuthID"),
    sipText("SIP.AuthPassword", "AuthPassword", fieldSecret),
    sipText("SIP.STUNServer", "STUNServer"),
    sipNumber("SIP.RegExpiration", "RegExpiration"),
    sipNumber("SIP.LocalSIPPort", "LocalSIPPort"),
    sipNumber("SIP.LocalRTPPort", "LocalRTPPort"),
};

// The table as the store holds it: 0, 1 without a manager, 64 unreadable.
int readSip(CConfigAccess& config, Json::Value& tables, const char* handler)
{
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    if (!config.read("SIP", tables["SIP"])) {
        DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
        return 64;
    }
    return 0;
}

}  // namespace

const TextSpec kSipText{"SIPConfig", kSipTables, kSipFields, TextLayout::keyedLines};

int onQuerySIPCfg(F4Request& request)
{
    request.itemText.clear();
    const char* const handler = "Zolva::DVRIP::CmdsConfigUpdate::OnQuerySIPCfg";
    CConfigAccess config(handler);
    Json::Value tables(Json::objectValue);
    if (int rc = readSip(config, tables, handler); rc != 0)
        return rc;
    std::string text;
    if (textFromTables(kSipText, tables, text) != 0)
        return 1;
    request.itemText = text;
    return 0;
}

int onModSIPCfg(F4Request& request)
{
    if (request.whole.empty())
        return 1;
    const char* const handler = "Zolva::DVRIP::CmdsConfigUpdate::OnModSIPCfg";
    CConfigAccess config(handler);
    Json::Value tables(Json::objectValue);
    if (int rc = readSip(config, tables, handler); rc != 0)
        return rc;
    // A member of another kind on the way refuses the change.
    if (textToTables(kSipText, request.whole, tables) != 0)
        return 1;
    config.write("SIP", tables["SIP"]);
    return config.result();
}

int onQuerySIPState(F4Request& request)
{
    request.itemText = "RegisteredState:online\r\n";
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
