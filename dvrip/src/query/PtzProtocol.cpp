// 0xCD: the PTZ protocols the heads can speak, the protocols of the serial
// ports, and the parameter ranges of one PTZ protocol.
#include <cstring>
#include <ctime>
#include <string>

#include <json/value.h>

#include "app/local/ILocales.h"
#include "app/local/IPtz.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/query/ICommPort.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

constexpr size_t kNameField = 20;
constexpr size_t kNameChars = 11;
constexpr size_t kDetailsSize = 56;

const NamedCode kSerialProtocols[] = {
    {"Console", 0},       {"ZV_KBD", 1},          {"Transcom", 2},      {"ZV_ATM", 3},
    {"Netkeyboard", 4},   {"Gaocom", 5},          {"Redapple", 6},      {"Combanknote", 7},
    {"Bocom", 8},         {"Annunciator", 9},     {"Comptzmatrix", 10}, {"COM_EXALARM", 11},
    {"COM_GPS", 12},      {"COM_RADAR", 17},      {"XUEYUAN", 13},      {"COM_ALARM", 14},
    {"COM_BOSCH", 15},    {"COM_CARD_READER", 16}, {"ZV-RADAR", 18},     {"RUSSIA-RADAR", 19},
    {"TRANS-RADAR", 20},  {"LANDUN-RADAR", 21},   {"PTZ", 22},
};
constexpr int kSerialCodes = 23;

// The localiser's key of a serial protocol's display text; null for codes
// without one.
const char* displayKey(int code)
{
    static const char* const kKeys[kSerialCodes] = {
        "&comm_console",      "&comm_zvkbd",    "&comm_transcom",    "&comm_zvatm",      "&comm_netkeyboard",
        "&comm_guaocom",      "&comm_redapple", "&comm_combanknote", "&comm_bocom",      "&comm_annunciator",
        "&comm_comptzmatrix", nullptr,          nullptr,             "&comm_xueyuan",    "&comm_alarmdecoder",
        "&comm_bosch",        "&comm_cardreader"};
    return code >= 0 && code < kSerialCodes ? kKeys[code] : nullptr;
}

void appendName(std::string& out, const std::string& name)
{
    char field[kNameField] = {};
    std::memcpy(field, name.data(), name.size() < kNameChars ? name.size() : kNameChars);
    out.append(field, sizeof field);
}

Component::TComPtr<Comm::IPtz> channelPtz(int channel)
{
    return Component::getComponentInstance<Comm::IPtz>(channel, Component::ComSelChannelInfo());
}

Json::Value protocolList(Comm::IPtz* ptz)
{
    Json::Value list;
    if (ptz != nullptr && !ptz->getProtocolList(list))
        list = Json::Value();
    return list;
}

void ptzNames(uint8_t* head, const Json::Value& list, std::string& data)
{
    Json::ArrayIndex n = list.isArray() ? list.size() : 0;
    head[9] = static_cast<uint8_t>(n);
    for (Json::ArrayIndex i = 0; i < n; ++i)
        appendName(data, list[i].isString() ? list[i].asString() : std::string());
}

void serialProtocols(uint8_t* head, std::string& data)
{
    Json::Value list;
    Component::TComPtr<Comm::ICommPort> ports = Component::getLocalInstance<Comm::ICommPort>();
    if (ports && !ports->getProtocolList(list))
        list = Json::Value();
    Component::TComPtr<Manager::ILocales> locales = Component::getLocalInstance<Manager::ILocales>();
    std::string display[kSerialCodes];
    uint32_t mask = 0;
    int highest = 0;
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        std::string name = Utils::jsonToText(list[i]);
        int code = codeOfName(kSerialProtocols, name);
        if (code < 0)
            continue;
        mask |= 1u << code;
        if (code > highest)
            highest = code;
        if (!locales) {
            display[code] = name;
            continue;
        }
        const char* key = displayKey(code);
        if (key == nullptr)
            continue;
        std::string text;
        if (locales->getParsedString(key, text))
            display[code] = text;
        else
            DVRIP_WARN("%s:%d, GetParsedString return NULL!\n", __FILE__, __LINE__);
    }
    head[9] = static_cast<uint8_t>(highest + 1);
    writeLE32(head + 10, mask);
    for (int k = 0; k <= highest; ++k)
        appendName(data, (mask >> k) & 1 ? display[k] : std::string());
}

void fillDetails(uint8_t* r, const Json::Value& caps)
{
    auto u = [&caps](const char* name, unsigned bits) {
        return Utils::jsonToWidth(Utils::jsonMember(caps, name), bits);
    };
    writeLE32(r + 0, static_cast<uint32_t>(u("HighAuxMask", 32)));
    writeLE32(r + 4, static_cast<uint32_t>(u("LowAuxMask", 32)));
    const Json::Value& name = Utils::jsonMember(caps, "Name");
    if (name.isString()) {
        std::string text = name.asString();
        std::memcpy(r + 8, text.data(), text.size() < 15 ? text.size() : 15);
    }
    static const char* const kWords[] = {"CamAddrMin", "CamAddrMax", "MonAddrMin", "MonAddrMax"};
    for (size_t i = 0; i < 4; ++i)
        writeLE16(r + 24 + 2 * i, static_cast<uint16_t>(u(kWords[i], 16)));
    static const char* const kBytes[] = {"PresetMin",    "PresetMax",    "TourMin",     "TourMax",
                                         "PatternMin",   "PatternMax",   "TileSpeedMin", "TileSpeedMax",
                                         "PanSpeedMin",  "PanSpeedMax",  "AuxMin",      "AuxMax"};
    for (size_t i = 0; i < 12; ++i)
        r[32 + i] = static_cast<uint8_t>(u(kBytes[i], 8));
    writeLE32(r + 44, static_cast<uint32_t>(u("Internal", 32)));
    r[48] = static_cast<uint8_t>(u("Type", 8));
    r[49] = static_cast<uint8_t>(u("AlarmLen", 8));
    const Json::Value& menu = Utils::jsonMember(caps, "Menu");
    r[50] = menu.isBool() && menu.asBool() ? 1 : 0;
    r[51] = 0;
    writeLE32(r + 52, static_cast<uint32_t>(u("LowMask", 32)));
}

// False when a head's list cannot serve the index (no reply then).
bool protocolDetails(int index, uint8_t* record)
{
    int channels = CDVRIPMagicBox::instance()->getChannelCount();
    for (int c = 0; c < channels; ++c) {
        Component::TComPtr<Comm::IPtz> ptz = channelPtz(c);
        if (!ptz)
            continue;
        Json::Value list = protocolList(ptz.get());
        if (!Utils::jsonIsArrayOrNull(list) || static_cast<int>(list.size()) < index - 1) {
            DVRIP_WARN("%s:%d,%s is failed!\n", __FILE__, __LINE__, "CmdsDVRInfo::OnQueryPTZComProtocol");
            return false;
        }
        Json::Value caps;
        ptz->getCurrentProtocolCaps(caps);
        if (Utils::jsonToText(Utils::jsonIndex(list, index)) == Utils::jsonToText(Utils::jsonMember(caps, "Name"))) {
            fillDetails(record, caps);
            break;
        }
    }
    return true;
}

}  // namespace

int OnQueryPTZComProtocol(CmdsDVRInfo& op)
{
    CABuffer& out = sharedReplyBuffer();
    out.reset(0);
    op.resetReplyHead(0xE4);
    uint8_t* head = op.replyHead();
    int form = op.request()[8];
    head[8] = static_cast<uint8_t>(form);
    Component::TComPtr<Comm::IPtz> first = channelPtz(0);
    Json::Value list = protocolList(first.get());
    if (!Utils::jsonIsArrayOrNull(list)) {
        DVRIP_ERROR("%s::%s:%d protocol list is not array!\n", __FILE__, "CmdsDVRInfo::OnQueryPTZComProtocol",
                    __LINE__);
        return 1;
    }
    std::string data;
    if (form == 0) {
        ptzNames(head, list, data);
    } else if (form == 1) {
        serialProtocols(head, data);
    } else if (form == 2) {
        int index = op.request()[9];
        head[9] = static_cast<uint8_t>(index);
        uint8_t record[kDetailsSize] = {};
        if (!protocolDetails(index, record))
            return 1;
        data.assign(reinterpret_cast<const char*>(record), sizeof record);
    } else {
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return 1;
    }
    if (!op.appendReply(data.data(), static_cast<uint32_t>(data.size())))
        return 1;
    if (op.sendShared() < 0)
        DVRIP_TRACE("Send OnPTZComProtocol failed.\n");
    return 0;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
