// The talkback and mobile-message items of the 0xF4 protocol. The talkback
// table "Talkback" uses its element 0; the mobile items share the table
// "Mobile", one member object each.
#include "dvrip/src/config/TalkbackItems.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "app/local/IDevAudioEnc.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/config/F4TableItem.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// The AMR modes by position.
const NameValue kAmrModes[] = {{"AMR475", 0}, {"AMR515", 1}, {"AMR59", 2},  {"AMR67", 3},    {"AMR74", 4},
                               {"AMR795", 5}, {"AMR102", 6}, {"AMR122", 7}, {nullptr, 0}};
constexpr int kAmrNumber = 3;

const NameValue kMessageTypes[] = {{"MMS", 0}, {"SMS", 1}, {nullptr, 0}};

// ---- talkback

bool compressionNumber(TextContext& c)
{
    const std::string name = Utils::jsonToText(Utils::jsonPath(c.tables, c.path));
    const NameValue* row = findNameValueByName(kAudioCompressionNames, name.c_str());
    if (row == nullptr)
        return false;
    c.value = std::to_string(row->value);
    return true;
}

// The stored mode; for AMR the mode's number counts from 1, and a mode
// outside the AMR table has no number.
bool talkbackMode(TextContext& c)
{
    const uint32_t mode = static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonPath(c.tables, c.path), 32));
    if (Utils::jsonToText(Utils::jsonPath(c.tables, "Talkback[0].Compression")) != "AMR") {
        c.value = std::to_string(mode);
        return true;
    }
    const NameValue* row = findNameValueByValue(kAmrModes, static_cast<int32_t>(mode));
    if (mode > INT32_MAX || row == nullptr)
        return false;
    c.value = std::to_string(row->value + 1);
    return true;
}

// A change reads its lines in their order itself: the mode counts only
// after a compression line chose AMR, and the compression must be one the
// encoder offers.
const TableSpec kTalkbackTables[] = {{"Talkback"}};
const TextField kTalkbackFields[] = {
    {.path = "Talkback[0].Compression", .format = TextFormat::hook, .parse = TextParse::ignore,
     .label = "Compression", .hook = &compressionNumber},
    {.path = "Talkback[0].Mode", .format = TextFormat::hook, .parse = TextParse::ignore, .label = "Mode",
     .maxChars = 7, .hook = &talkbackMode},
};

// The encoder the connection keeps; looked up once.
Media::IDevAudioEnc* talkbackEncoder(CmdsConfigUpdate& operation)
{
    Component::TComPtr<Media::IDevAudioEnc>& encoder = operation.audioEncoder();
    if (!encoder)
        encoder = Component::getComponentInstance<Media::IDevAudioEnc>(0, 5, Component::localClassId,
                                                                        Component::emptyServerInfo);
    if (!encoder)
        encoder = Component::getComponentInstance<Media::IDevAudioEnc>(0, 0, Component::localClassId,
                                                                        Component::emptyServerInfo);
    return encoder ? encoder.get() : nullptr;
}

// ---- mobile messages

struct MobileItem {
    const char* member;  // of "Mobile"
    const char* list;    // its list of numbers
    const char* query;   // the handlers' names in the log
    const char* change;
    const TextSpec& text;  // the lines before the list
};

// The type's number ("" for a name the table lacks); only the table's
// numbers name a type in a change.
bool messageType(TextContext& c)
{
    if (c.toText) {
        const std::string name = Utils::jsonToText(Utils::jsonPath(c.tables, c.path));
        const NameValue* row = findNameValueByName(kMessageTypes, name.c_str());
        c.value = row == nullptr ? std::string() : std::to_string(row->value);
        return true;
    }
    const NameValue* row = findNameValueByValue(kMessageTypes, std::atoi(c.value.c_str()));
    return row != nullptr && writeTables(c, c.path, Json::Value(row->name));
}

constexpr TextField mobileSwitch(const char* path)
{
    return {.path = path, .format = TextFormat::boolDigits, .parse = TextParse::boolUnless, .label = "Enable",
            .word = "0"};
}

const TableSpec kMobileTables[] = {{"Mobile"}};
const TextField kEventMessageFields[] = {
    mobileSwitch("Mobile.EventMessageSending.Enable"),
    // A name the table lacks shows empty, which a change reads as "MMS".
    {.path = "Mobile.EventMessageSending.Type", .format = TextFormat::hook, .parse = TextParse::hook,
     .label = "Type", .options = fieldLossy, .hook = &messageType},
    {.path = "Mobile.EventMessageSending.Title", .label = "Title"},
};
const TextField kSmsActivationFields[] = {mobileSwitch("Mobile.SMSActivation.Enable")};
const TextField kDialInActivationFields[] = {mobileSwitch("Mobile.DialInActivation.Enable")};

}  // namespace

const TextSpec kTalkbackText{"TalkbackItem", kTalkbackTables, kTalkbackFields, TextLayout::keyedLines};
const TextSpec kEventMessageText{"EventMessageSending", kMobileTables, kEventMessageFields, TextLayout::keyedLines};
const TextSpec kSmsActivationText{"SMSActivation", kMobileTables, kSmsActivationFields, TextLayout::keyedLines};
const TextSpec kDialInActivationText{"DialInActivation", kMobileTables, kDialInActivationFields,
                                     TextLayout::keyedLines};

namespace {

const MobileItem kEventMessages{"EventMessageSending", "Receivers", "OnQueryMobileEMSCfg", "OnModMobileEMSCfg",
                                kEventMessageText};
const MobileItem kSmsActivation{"SMSActivation", "Senders", "OnQueryMobileSMSACfg", "OnModMobileSMSACfg",
                                kSmsActivationText};
const MobileItem kDialInActivation{"DialInActivation", "Callers", "OnQueryMobileDIACfg", "OnModMobileDIACfg",
                                   kDialInActivationText};

int queryMobile(F4Request& request, const MobileItem& item)
{
    request.itemText.clear();
    CConfigAccess config(f4ItemName(item.query));
    if (!config)
        return 1;
    Json::Value tables(Json::objectValue);
    if (!config.read("Mobile", tables["Mobile"]))
        return 64;
    std::string text;
    if (textFromTables(item.text, tables, text) != 0)
        return 1;
    const Json::Value& numbers = Utils::jsonMember(Utils::jsonMember(tables["Mobile"], item.member), item.list);
    if (numbers.isArray()) {
        for (const Json::Value& number : numbers)
            text += std::string(item.list) + ":" + Utils::jsonToText(number) + "\r\n";
    }
    request.itemText = text;
    return 0;
}

// The lines of a change act in their order: the keys of the item's text
// convert as it describes them, "Enable" also empties the list, and each
// non-empty number goes to the next position of the list.
int changeMobile(F4Request& request, const MobileItem& item)
{
    if (request.whole.empty())
        return 1;
    CConfigAccess config(f4ItemName(item.change));
    if (!config)
        return 1;
    Json::Value tables(Json::objectValue);
    if (!config.read("Mobile", tables["Mobile"]))
        return 64;
    Json::Value* member = Utils::jsonMemberToWrite(tables["Mobile"], item.member);
    if (member != nullptr && member->isNull())
        *member = Json::Value(Json::objectValue);
    if (member == nullptr || !member->isObject())
        return 1;
    bool refused = false;
    int position = 0;
    eachF4Line(request.whole, [&](const std::string& key, const std::string& value) {
        if (key == item.list) {
            if (value.empty())
                return true;
            Json::Value* slot = Utils::jsonIndexToWrite((*member)[item.list], position++);
            refused = slot == nullptr;
            if (slot != nullptr)
                *slot = value;
            return !refused;
        }
        bool matched = false;
        refused = textLineToTables(item.text, key, value, tables, &matched) != 0;
        if (matched && !refused && key == "Enable")
            (*member)[item.list] = Json::Value(Json::arrayValue);
        return !refused;
    });
    if (refused)
        return 1;
    config.write("Mobile", tables["Mobile"]);
    return config.result();
}

}  // namespace

int onQueryTalkback(F4Request& request)
{
    request.itemText.clear();
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQueryTalkBackCfg");
    if (!config)
        return 1;
    Json::Value tables(Json::objectValue);
    if (!config.read("Talkback", tables["Talkback"]))
        return 64;
    std::string text;
    if (textFromTables(kTalkbackText, tables, text) != 0)
        return 1;
    request.itemText = text;
    return 0;
}

int onModTalkback(F4Request& request)
{
    if (request.whole.empty())
        return 1;
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnModTalkBackCfg");
    if (!config)
        return 1;
    Json::Value talkback;
    if (!config.read("Talkback", talkback))
        return 64;
    Media::IDevAudioEnc* encoder = talkbackEncoder(request.operation);
    if (encoder == nullptr) {
        DVRIP_TRACE("CmdsConfigUpdate::OnModTalkBackCfg [can't create audio dev !] \n");
        return -1;
    }
    Json::Value supported;
    encoder->getTypes(supported);
    Json::Value* element = Utils::jsonIndexToWrite(talkback, 0);
    if (element != nullptr && element->isNull())
        *element = Json::Value(Json::objectValue);
    if (element == nullptr || !element->isObject())
        return 1;

    bool refused = false;
    bool amr = false;
    eachF4Line(request.whole, [&](const std::string& key, const std::string& value) {
        if (key == "Compression") {
            const int number = std::atoi(value.c_str());
            const NameValue* chosen = nullptr;
            for (Json::ArrayIndex i = 0; number >= 0 && supported.isArray() && i < supported.size(); ++i) {
                const NameValue* row =
                    findNameValueByName(kAudioCompressionNames, Utils::jsonToText(supported[i]).c_str());
                if (row != nullptr && row->value == number) {
                    chosen = row;
                    break;
                }
            }
            if (chosen == nullptr) {
                DVRIP_TRACE("CmdsConfigUpdate::OnModTalkBackCfg [error compression num %d]\n", number);
                refused = true;
                return false;
            }
            (*element)["Compression"] = chosen->name;
            amr = number == kAmrNumber;
        } else if (key == "Mode" && amr) {
            const int64_t mode = static_cast<int64_t>(std::atoi(value.c_str())) - 1;
            const NameValue* row = mode < 0 || mode > INT32_MAX
                                       ? nullptr
                                       : findNameValueByValue(kAmrModes, static_cast<int32_t>(mode));
            if (row == nullptr) {
                refused = true;
                return false;
            }
            (*element)["Mode"] = row->value;
        }
        return true;
    });
    if (refused)
        return 1;
    config.write("Talkback", talkback);
    return config.result();
}

int onQueryMobileEventMessages(F4Request& request)
{
    return queryMobile(request, kEventMessages);
}

int onModMobileEventMessages(F4Request& request)
{
    return changeMobile(request, kEventMessages);
}

int onQueryMobileSmsActivation(F4Request& request)
{
    return queryMobile(request, kSmsActivation);
}

int onModMobileSmsActivation(F4Request& request)
{
    return changeMobile(request, kSmsActivation);
}

int onQueryMobileDialInActivation(F4Request& request)
{
    return queryMobile(request, kDialInActivation);
}

int onModMobileDialInActivation(F4Request& request)
{
    return changeMobile(request, kDialInActivation);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
