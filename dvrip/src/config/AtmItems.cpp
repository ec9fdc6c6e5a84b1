#include "dvrip/src/config/AtmItems.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/ILocales.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const char kTable[] = "ATM";
constexpr int kNotRead = 64;

// The item texts are answered from fixed areas (their zero included): a
// line that would not fit ends the text, so no line goes out cut.
class AreaText {
public:
    AreaText(std::string& out, size_t area) : m_out(out), m_area(area) { m_out.clear(); }
    ~AreaText() { cutToArea(m_out, m_area); }
    void line(const char* key, const std::string& value)
    {
        m_out += key;
        m_out += ':';
        m_out += value;
        m_out += "\r\n";
    }

private:
    std::string& m_out;
    size_t m_area;
};

// The table "ATM"; 1 without a store, 64 when it cannot be read, else 0.
int readTable(CConfigAccess& config, Json::Value& table)
{
    if (!config)
        return 1;
    return config.read(kTable, table) ? 0 : kNotRead;
}

void eachElement(const Json::Value& list, const std::function<void(const Json::Value&)>& fn)
{
    if (list.isArray()) {
        for (const Json::Value& v : list)
            fn(v);
    }
}

// The tokens of a "|"-separated locale list, empty ones skipped.
void eachToken(const std::string& list, const std::function<void(const std::string&)>& fn)
{
    for (const std::string& token : splitFields(list, "|", false)) {
        if (!token.empty())
            fn(token);
    }
}

}  // namespace

int OnQueryATMGeneral(F4Request& request)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQueryATMGeneral");
    Json::Value table;
    if (int rc = readTable(config, table))
        return rc;
    AreaText text(request.itemText, 512);
    text.line("DataSource", Utils::jsonToText(Utils::jsonMember(table, "DataSource")));
    eachElement(Utils::jsonMember(table, "DataAbility"),
                [&](const Json::Value& v) { text.line("DataSource", Utils::jsonToText(v)); });
    text.line("Protocol", Utils::jsonToText(Utils::jsonMember(table, "ProtocolName")));
    eachElement(Utils::jsonMember(table, "ProtocolAbility"),
                [&](const Json::Value& v) { text.line("Protocol", Utils::jsonToText(v)); });
    return 0;
}

int OnQueryATMConfig(F4Request& request)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQueryATMConfig");
    Json::Value table;
    if (int rc = readTable(config, table))
        return rc;
    AreaText text(request.itemText, 1024);
    text.line("DataSource", Utils::jsonToText(Utils::jsonMember(table, "DataSource")));
    text.line("Protocol", Utils::jsonToText(Utils::jsonMember(table, "ProtocolName")));
    eachElement(Utils::jsonMember(table, "RecordChannels"),
                [&](const Json::Value& v) { text.line("Channel", std::to_string(Utils::jsonToInt(v))); });
    if (Utils::jsonToBool(Utils::jsonMember(table, "PreviewBlend")))
        text.line("Mode", "Preview");
    if (Utils::jsonToBool(Utils::jsonMember(table, "EncodeBlend")))
        text.line("Mode", "Encode");
    text.line("Location", Utils::jsonToText(Utils::jsonMember(table, "DisplayPostion")));
    return 0;
}

int OnModATMConfig(F4Request& request)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnModATMConfig");
    Json::Value table;
    if (int rc = readTable(config, table))
        return rc;
    if (!table.isObject() && !table.isNull())
        return 1;  // a table of another kind is not overwritten
    // The TransactionID, Method and ParameterName lines and the last item
    // (what follows the last line end) are not read.
    const std::vector<std::string> lines = splitFields(request.whole, "\r\n", true);
    for (size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string key = GetRealValue(lines[i], 0);
        const std::string value = GetRealValue(lines[i], 1);
        if (key == "DataSource") {
            table["DataSource"] = value;
        } else if (key == "Protocol") {
            table["ProtocolName"] = value;
        } else if (key == "Location") {
            table["DisplayPostion"] = value;
        } else if (key == "Mode") {
            if (value == "Preview")
                table["PreviewBlend"] = true;
            else if (value == "Encode")
                table["EncodeBlend"] = true;
        } else if (key == "Channel") {
            const int channel = std::atoi(value.c_str());
            Json::Value& channels = table["RecordChannels"];
            if (!channels.isArray() && !channels.isNull())
                return 1;
            bool known = false;
            eachElement(channels, [&](const Json::Value& v) {
                known = known || (Utils::jsonIsIntegral(v) && Utils::jsonToInt64(v) == channel);
            });
            if (!known)
                channels.append(channel);
        }
    }
    return config.write(kTable, table) ? 0 : 1;
}

int OnQueryATMCardTypes(F4Request& request)
{
    Component::TComPtr<Manager::ILocales> locales = Component::getLocalInstance<Manager::ILocales>();
    if (!locales) {
        DVRIP_ERROR("%s::%s:%d Failed to get locales component!\n", __FILE__,
                    "Zolva::DVRIP::CmdsConfigUpdate::OnQueryATMCardTypes", __LINE__);
        return 1;
    }
    AreaText text(request.itemText, 512);
    eachToken(locales->translate("atm_card_str.transaction_types"),
              [&](const std::string& t) { text.line("SupportTradeType", t); });
    eachToken(locales->translate("atm_card_str.error_types"),
              [&](const std::string& t) { text.line("SupportExceptionType", t); });
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
