#include "dvrip/src/compact/f5compact/f5configs/ExtCfgInfoProcessor.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "app/local/IConfigManager.h"
#include "app/local/IPtz.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgDspEncodeCapProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"
#include "dvrip/src/config/ConfigNames.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using F5Json::copyMember;
using F5Json::element;
using F5Json::isBool;
using F5Json::isInt;
using F5Json::isString;
using F5Json::member;
using Utils::jsonHasMember;
using Utils::jsonIndex;
using Utils::jsonIsArrayOrNull;
using Utils::jsonIsObjectOrNull;
using Utils::jsonMember;

#define EXT_FN(name) "Zolva::DVRIP::CExtCfgInfoProcessor::" name

// The caller word of the submissions: not the local one, so the
// configuration manager acknowledges them without storing.
constexpr int kCallerWord = -1;

// Longest time text of a section read, and section text written.
constexpr size_t kTimeTextMax = 17;
constexpr size_t kSectionTextMax = 23;

// Above any encoder's rate: a larger maximum would make a text of that
// many rates.
constexpr int64_t kMaxSnapFps = 1000;

const uint32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
const int kDataBits[] = {5, 6, 7, 8};
// The F5 parity index covers the first three parity names.
constexpr int kParityCount = 3;

void logError(const char* function, int line, const char* text)
{
    DVRIP_ERROR("%s::%s:%d %s", __FILE__, function, line, text);
}

// The name of the row of `value` in the table, or null.
const char* nameOf(const NameValue* table, int value)
{
    const NameValue* row = findNameValueByValue(table, value);
    return row != nullptr ? row->name : nullptr;
}

// scanf's "%d %s" over a section text: the flag, then the first word.
// No number means neither.
void scanSection(const std::string& text, int& flag, std::string& word)
{
    flag = 0;
    word.clear();
    size_t p = 0;
    auto space = [&](size_t at) { return at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); };
    while (space(p))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    size_t digits = p;
    int64_t value = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        if (value <= INT32_MAX)
            value = value * 10 + (text[p] - '0');
        ++p;
    }
    if (p == digits)
        return;
    value = negative ? -value : value;
    flag = static_cast<int>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
    while (space(p))
        ++p;
    size_t start = p;
    while (p < text.size() && !space(p))
        ++p;
    word = text.substr(start, std::min(p - start, kTimeTextMax));
}

// The protocol name a client picked from the list it was given: its
// entries are {"name": text}, and the name is what gets stored.
const Json::Value& protocolName(const Json::Value& entry)
{
    return entry.isObject() ? jsonMember(entry, "name") : entry;
}

}  // namespace

int CExtCfgInfoProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    if (!checkConversion(EXT_FN("Cfg2Table"), index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config =
        configManager(EXT_FN("Cfg2Table"), "config manager component");
    if (!config)
        return 0;
    switch (type) {
    case f5SnapInfo:
        if (!jsonIsObjectOrNull(table))
            table = Json::Value(Json::objectValue);
        table["Chn"] = index + 1;
        return Snap_Info2Table(table, index);
    case f5Ptz: {
        Component::TComPtr<Comm::IPtz> ptz =
            Component::getComponentInstance<Comm::IPtz>(index, Component::ComSelChannelInfo());
        if (!ptz) {
            logGetFailure(EXT_FN("Cfg2Table"), "ptz component");
            return 0;
        }
        Json::Value stored;
        if (!readStored(config, "Ptz", stored, EXT_FN("Cfg2Table"), "ptz config"))
            return 0;
        Json::Value list;
        if (!ptz->getProtocolList(list) || list.isNull()) {
            logGetFailure(EXT_FN("Cfg2Table"), "ptz protocol list");
            return 0;
        }
        if (!jsonIsArrayOrNull(table))
            table = Json::Value(Json::arrayValue);
        return Cfg2PtzTable(table, stored, list, index + 1);
    }
    case f5WaterMark: {
        if (!jsonIsArrayOrNull(table))
            table = Json::Value(Json::arrayValue);
        Json::Value* entry = element(&table, 0);
        if (Json::Value* chn = member(entry, "Chn"))
            *chn = index + 1;
        Json::Value stored;
        if (!readStored(config, "VideoWaterMark", stored, EXT_FN("Cfg2Table"), "waterMask"))
            return 0;
        return entry != nullptr ? WaterMark2Table(*entry, jsonIndex(stored, index)) : 0;
    }
    case f5NAS: {
        Json::Value nas, limit;
        if (!readStored(config, "NAS", nas, EXT_FN("Cfg2Table"), "NAS config") ||
            !readStored(config, "RemoteStorageLimit", limit, EXT_FN("Cfg2Table"), "remote storage limit config"))
            return 0;
        if (!jsonIsObjectOrNull(table))
            table = Json::Value(Json::objectValue);
        int server = CfgFTPServer2Table(table, nas);
        int app = CfgFTPApp2Table(table, limit);
        // The password stays on the device, as over JSON-RPC.
        Manager::maskConfigSecrets("NAS", table);
        return server && app ? 1 : 0;
    }
    case f5HealthMail: {
        Json::Value email;
        if (!readStored(config, "Email", email, EXT_FN("Cfg2Table"), "email"))
            return 0;
        if (!jsonIsObjectOrNull(table))
            table = Json::Value(Json::objectValue);
        return Cfg2HealthMailTable(table, email);
    }
    default:
        return 0;
    }
}

int CExtCfgInfoProcessor::Table2Cfg(Json::Value& table, int index, int type)
{
    if (!checkConversion(EXT_FN("Table2Cfg"), index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config =
        configManager(EXT_FN("Table2Cfg"), "config manager component");
    if (!config)
        return 0;
    switch (type) {
    case f5Ptz: {
        Json::Value stored;
        if (!readStored(config, "Ptz", stored, EXT_FN("Table2Cfg"), "ptz config"))
            return 0;
        // The table is submitted whatever the conversion made of it.
        PtzTable2Cfg(table, stored);
        return submit(config, "Ptz", stored, kCallerWord) ? 1 : 0;
    }
    case f5WaterMark: {
        Json::Value stored;
        if (!readStored(config, "VideoWaterMark", stored, EXT_FN("Table2Cfg"), "waterMask"))
            return 0;
        if (!jsonIsArrayOrNull(table)) {
            logError(EXT_FN("Table2Cfg"), __LINE__, "f5 watermask format is not array!\n");
            return 0;
        }
        if (Json::Value* entry = element(&stored, index))
            Table2WaterMark(jsonIndex(table, 0), *entry);
        return submit(config, "VideoWaterMark", stored, kCallerWord) ? 1 : 0;
    }
    case f5NAS: {
        Json::Value nas, limit;
        if (!readStored(config, "NAS", nas, EXT_FN("Table2Cfg"), "NAS config") ||
            !readStored(config, "RemoteStorageLimit", limit, EXT_FN("Table2Cfg"), "remote storage limit config"))
            return 0;
        // A password written back masked is the one stored.
        Json::Value f5 = table;
        Manager::restoreConfigSecrets("NAS", f5, jsonIndex(nas, 0));
        int server = FTPServerTable2Cfg(f5, nas);
        int app = FTPAppTable2Cfg(f5, limit);
        bool nasSent = submit(config, "NAS", nas, kCallerWord);
        bool limitSent = submit(config, "RemoteStorageLimit", limit, kCallerWord);
        return server && app && nasSent && limitSent ? 1 : 0;
    }
    case f5HealthMail: {
        Json::Value email;
        if (!readStored(config, "Email", email, EXT_FN("Table2Cfg"), "email"))
            return 0;
        if (!HealthMailTable2Cfg(table, email))
            return 0;
        return submit(config, "Email", email, kCallerWord) ? 1 : 0;
    }
    default:
        // "SnapInfo" is read-only.
        return 0;
    }
}

int CExtCfgInfoProcessor::Snap_Info2Table(Json::Value& table, int index)
{
    Component::TComPtr<Manager::IConfigManager> config =
        configManager(EXT_FN("Snap_Info2Table"), "config manager component");
    Json::Value encode;
    if (!config || !readStored(config, "Encode", encode, EXT_FN("Snap_Info2Table"), "encode config"))
        return 0;
    if (!encode.isArray()) {
        logError(EXT_FN("Snap_Info2Table"), __LINE__, "Encode config is not array!\n");
        return 0;
    }
    if (index < 0 || static_cast<int64_t>(encode.size()) <= index) {
        DVRIP_ERROR("%s::%s:%d Invalid input channel! chn=%d\n", __FILE__, EXT_FN("Snap_Info2Table"), __LINE__,
                    index);
        return 0;
    }
    Json::Value caps;
    if (!CfgDspEncodeCapProcessor::getDspEncodeCaps(index, encode, caps, EXT_FN("Snap_Info2Table")))
        return 0;
    if (!caps.isArray()) {
        logError(EXT_FN("Snap_Info2Table"), __LINE__, "config caps is not array!\n");
        return 0;
    }
    if (!jsonHasMember(jsonIndex(caps, 0), "MainFormat")) {
        logError(EXT_FN("Snap_Info2Table"), __LINE__, "config caps has no element video!\n");
        return 0;
    }
    const Json::Value& video = jsonMember(jsonIndex(jsonMember(caps[0], "MainFormat"), 0), "Video");
    processResolutionTypes(video, table);
    processFPSRange(video, table);
    table["Mode"] = "0:1";
    table["Format"] = "1";
    table["Quality"] = "1:2:3:4:5:6";
    return 1;
}

int CExtCfgInfoProcessor::processResolutionTypes(const Json::Value& video, Json::Value& table)
{
    const Json::Value& types = jsonMember(video, "ResolutionTypes");
    if (!jsonHasMember(video, "ResolutionTypes") || !jsonIsArrayOrNull(types)) {
        logError(EXT_FN("processResolutionTypes"), __LINE__, "has no resolutiontypes or it is not array!\n");
        return 0;
    }
    std::string text;
    for (const Json::Value& name : types) {
        int n = F5Json::lookupName(Config::kResolutionNames, name);
        if (n < 0)
            continue;
        if (!text.empty())
            text += ':';
        text += std::to_string(n);
    }
    if (Json::Value* size = member(&table, "Size"))
        *size = text;
    return 1;
}

int CExtCfgInfoProcessor::processFPSRange(const Json::Value& video, Json::Value& table)
{
    const Json::Value& max = jsonMember(video, "FPSMax");
    if (!Utils::jsonIsIntegral(max)) {
        logError(EXT_FN("processFPSRange"), __LINE__, "fps max is not double!\n");
        return 0;
    }
    int64_t n = max.isBool() ? (max.asBool() ? 1 : 0) : max.isInt64() ? max.asInt64() : INT64_MAX;
    if (n < 0) {
        logError(EXT_FN("processFPSRange"), __LINE__, "fps max is negative number!\n");
        return 0;
    }
    if (n > kMaxSnapFps) {
        logError(EXT_FN("processFPSRange"), __LINE__, "fps max is too large!\n");
        return 0;
    }
    // Snapshot rates are seconds per picture, sent negative; a maximum of
    // one picture a second offers the rate 0.
    std::string text;
    if (n == 1) {
        text = "0";
    } else {
        for (int64_t rate = -n; rate < 0; ++rate) {
            if (!text.empty())
                text += ':';
            text += std::to_string(rate);
        }
    }
    if (Json::Value* fps = member(&table, "FPS"))
        *fps = text;
    return 1;
}

int CExtCfgInfoProcessor::Cfg2PtzTable(Json::Value& table, const Json::Value& ptz, const Json::Value& list,
                                       int number)
{
    if (!jsonIsArrayOrNull(ptz) || !jsonIsArrayOrNull(list)) {
        logError(EXT_FN("Cfg2PtzTable"), __LINE__, "ptz config or ptz protocol list is not array!\n");
        return 0;
    }
    Json::Value names(Json::arrayValue);
    for (const Json::Value& name : list) {
        Json::Value entry(Json::objectValue);
        if (name.isString())
            entry["name"] = name;
        names.append(entry);
    }
    for (Json::ArrayIndex i = 0; i < ptz.size(); ++i) {
        const Json::Value& stored = ptz[i];
        Json::Value* out = element(&table, i);
        if (out == nullptr || !jsonIsObjectOrNull(*out))
            continue;
        (*out)["Chn"] = number;
        copyMember(stored, "Port", out, "Port", &isInt);
        (*out)["DecProName"] = names;
        int protocol = getProtocolIndex(stored, list);
        if (protocol != -1)
            (*out)["ProName"] = protocol;
        copyMember(stored, "Address", out, "Address", &isInt);
        if (jsonHasMember(stored, "Attribute"))
            processAttribute(*out, stored);
        copyMember(stored, "NumberInMatrixs", out, "MartixID", &isInt);
        copyMember(stored, "PTZType", out, "Type", &isInt);
    }
    return 1;
}

int CExtCfgInfoProcessor::getProtocolIndex(const Json::Value& entry, const Json::Value& list)
{
    const Json::Value& name = jsonMember(entry, "ProtocolName");
    if (!name.isString() || !jsonIsArrayOrNull(list)) {
        logError(EXT_FN("getProtocolIndex"), __LINE__, "Failed since invalid parameter!\n");
        return -1;
    }
    for (Json::ArrayIndex j = 0; j < list.size(); ++j) {
        if (list[j].isString() && list[j].asString() == name.asString())
            return static_cast<int>(j);
    }
    return -1;
}

int CExtCfgInfoProcessor::processAttribute(Json::Value& entry, const Json::Value& stored)
{
    const Json::Value& attribute = jsonMember(stored, "Attribute");
    if (!attribute.isArray() || attribute.size() < 4) {
        logError(EXT_FN("processAttribute"), __LINE__, "Ptz attribute format is invalid!\n");
        return 0;
    }
    int baud = isInt(attribute[0]) ? getBaudIndex(attribute[0].asInt()) : -1;
    int bits = isInt(attribute[1]) ? getDataBitsIndex(attribute[1].asInt()) : -1;
    int parity = attribute[2].isString() ? getParityIndex(attribute[2].asCString()) : -1;
    int stop = attribute[3].isString() ? getStopBitsIndex(attribute[3].asCString()) : -1;
    const struct {
        const char* name;
        int index;
    } fields[] = {{"BaudBase", baud}, {"DataBits", bits}, {"Parity", parity}, {"StopBits", stop}};
    for (const auto& field : fields) {
        if (field.index < 0)
            continue;
        if (Json::Value* place = member(&entry, field.name))
            *place = field.index;
    }
    return 1;
}

int CExtCfgInfoProcessor::PtzTable2Cfg(const Json::Value& table, Json::Value& ptz)
{
    if (!jsonIsArrayOrNull(table)) {
        logError(EXT_FN("PtzTable2Cfg"), __LINE__, "f5 ptz is not array!\n");
        return 0;
    }
    for (Json::ArrayIndex i = 0; i < table.size(); ++i) {
        const Json::Value& in = table[i];
        Json::Value* out = element(&ptz, i);
        if (out == nullptr || !jsonIsObjectOrNull(*out))
            continue;
        copyMember(in, "Port", out, "Port", &isInt);
        copyMember(in, "Chn", out, "Chn", &isInt);
        const Json::Value& names = jsonMember(in, "DecProName");
        const Json::Value& pick = jsonMember(in, "ProName");
        if (jsonIsArrayOrNull(names) && isInt(pick) && pick.asInt() >= 0 &&
            static_cast<Json::ArrayIndex>(pick.asInt()) < names.size()) {
            const Json::Value& name = protocolName(names[pick.asInt()]);
            if (name.isString())
                (*out)["ProtocolName"] = name;
        }
        copyMember(in, "MartixID", out, "NumberInMatrixs", &isInt);
        copyMember(in, "Type", out, "PTZType", &isInt);

        auto index = [&](const char* key, int count) {
            const Json::Value& v = jsonMember(in, key);
            return isInt(v) && v.asInt() >= 0 && v.asInt() < count ? v.asInt() : -1;
        };
        Json::Value attributes[4];
        bool given[4] = {};
        int k;
        if ((k = index("BaudBase", 8)) >= 0) {
            attributes[0] = Json::UInt(kBaudRates[k]);
            given[0] = true;
        }
        if ((k = index("DataBits", 4)) >= 0) {
            attributes[1] = kDataBits[k];
            given[1] = true;
        }
        if ((k = index("Parity", kParityCount)) >= 0) {
            attributes[2] = nameOf(Config::kParityNames, k);
            given[2] = true;
        }
        if ((k = index("StopBits", 3)) >= 0) {
            attributes[3] = nameOf(Config::kStopBitNames, k);
            given[3] = true;
        }
        for (int a = 0; a < 4; ++a) {
            if (!given[a])
                continue;
            if (Json::Value* place = element(member(out, "Attribute"), a))
                *place = attributes[a];
        }
    }
    return 1;
}

int CExtCfgInfoProcessor::getBaudIndex(int baud)
{
    for (int k = 0; k < 8; ++k) {
        if (baud > 0 && kBaudRates[k] == static_cast<uint32_t>(baud))
            return k;
    }
    return -1;
}

int CExtCfgInfoProcessor::getDataBitsIndex(int bits)
{
    for (int k = 0; k < 4; ++k) {
        if (kDataBits[k] == bits)
            return k;
    }
    return -1;
}

int CExtCfgInfoProcessor::getParityIndex(const char* parity)
{
    const NameValue* row = parity != nullptr ? findNameValueByName(Config::kParityNames, parity) : nullptr;
    return row != nullptr && row->value < kParityCount ? row->value : -1;
}

int CExtCfgInfoProcessor::getStopBitsIndex(const char* stopBits)
{
    const NameValue* row = stopBits != nullptr ? findNameValueByName(Config::kStopBitNames, stopBits) : nullptr;
    return row != nullptr ? row->value : -1;
}

int CExtCfgInfoProcessor::WaterMark2Table(Json::Value& entry, const Json::Value& stored)
{
    copyMember(stored, "Enable", &entry, "En", &isBool);
    copyMember(stored, "String", &entry, "String", &isString);
    return 1;
}

int CExtCfgInfoProcessor::Table2WaterMark(const Json::Value& entry, Json::Value& stored)
{
    copyMember(entry, "En", &stored, "Enable", &isBool);
    copyMember(entry, "String", &stored, "String", &isString);
    return 1;
}

namespace {

// NAS server members that pass unchanged.
struct NasRow {
    const char* name;
    F5Json::Test test;
};
const NasRow kNasRows[] = {
    {"Address", &isString}, {"Port", &isInt}, {"UserName", &isString}, {"Password", &isString},
    {"Directory", &isString},
};
const char* const kNasProtocols[] = {"FTP", "SMB"};

}  // namespace

int CExtCfgInfoProcessor::CfgFTPServer2Table(Json::Value& table, const Json::Value& nas)
{
    if (!jsonIsArrayOrNull(nas)) {
        logError(EXT_FN("CfgFTPServer2Table"), __LINE__, "f6 ftp config format is invalid!\n");
        return 0;
    }
    const Json::Value& server = jsonIndex(nas, 0);
    const Json::Value& protocol = jsonMember(server, "Protocol");
    for (int k = 0; k < 2; ++k) {
        if (protocol.isString() && protocol.asString() == kNasProtocols[k]) {
            if (Json::Value* place = member(&table, "Protocol"))
                *place = k;
        }
    }
    for (const NasRow& row : kNasRows)
        copyMember(server, row.name, &table, row.name, row.test);
    return 1;
}

int CExtCfgInfoProcessor::FTPServerTable2Cfg(const Json::Value& table, Json::Value& nas)
{
    Json::Value* server = element(&nas, 0);
    if (server == nullptr || !jsonIsObjectOrNull(*server))
        return 0;
    const Json::Value& protocol = jsonMember(table, "Protocol");
    if (isInt(protocol) && (protocol.asInt() == 0 || protocol.asInt() == 1))
        (*server)["Protocol"] = kNasProtocols[protocol.asInt()];
    for (const NasRow& row : kNasRows)
        copyMember(table, row.name, server, row.name, row.test);
    return 1;
}

int CExtCfgInfoProcessor::CfgFTPApp2Table(Json::Value& table, const Json::Value& limit)
{
    if (!jsonIsArrayOrNull(limit)) {
        logError(EXT_FN("CfgFTPApp2Table"), __LINE__, "f6 remote storage limit is not array!\n");
        return 0;
    }
    const Json::Value& stored = jsonIndex(limit, 0);
    copyMember(stored, "FileLength", &table, "FileLen", &isInt);
    copyMember(stored, "Interval", &table, "Interval", &isInt);
    if (jsonHasMember(stored, "Channels")) {
        if (Json::Value* chnTime = member(&table, "ChnTime"))
            processNASChnTimeC2T(jsonMember(stored, "Channels"), *chnTime);
    }
    return 1;
}

int CExtCfgInfoProcessor::FTPAppTable2Cfg(const Json::Value& table, Json::Value& limit)
{
    Json::Value* stored = element(&limit, 0);
    if (stored == nullptr || !jsonIsObjectOrNull(*stored))
        return 0;
    copyMember(table, "FileLen", stored, "FileLength", &isInt);
    copyMember(table, "Interval", stored, "Interval", &isInt);
    if (jsonHasMember(table, "ChnTime")) {
        if (Json::Value* channels = member(stored, "Channels"))
            processNASChnTimeT2C(*channels, jsonMember(table, "ChnTime"));
    }
    return 1;
}

int CExtCfgInfoProcessor::processNASChnTimeC2T(const Json::Value& channels, Json::Value& chnTime)
{
    if (!jsonIsArrayOrNull(channels)) {
        logError(EXT_FN("processNASChnTimeC2T"), __LINE__,
                 "remote storage limit channel time config is not array!\n");
        return 0;
    }
    for (Json::ArrayIndex i = 0; i < channels.size(); ++i) {
        if (!channels[i].isArray())
            continue;
        for (Json::ArrayIndex j = 0; j < channels[i].size(); ++j) {
            if (!channels[i][j].isArray())
                continue;
            if (Json::Value* target = element(element(&chnTime, i), j))
                timeschedule2ChnTime(channels[i][j], *target);
        }
    }
    return 1;
}

int CExtCfgInfoProcessor::timeschedule2ChnTime(const Json::Value& section, Json::Value& target)
{
    if (!jsonIsArrayOrNull(section)) {
        logError(EXT_FN("timeschedule2ChnTime"), __LINE__, "f6 remote storage limit time schdule is not array!\n");
        return 0;
    }
    if (section.size() <= 1) {
        logError(EXT_FN("timeschedule2ChnTime"), __LINE__, "f6 remote storage limit time schdule is too small!\n");
        return 0;
    }
    for (Json::ArrayIndex k = 0; k < 2; ++k) {
        int flag;
        std::string word;
        scanSection(Utils::jsonToString(section[k]), flag, word);
        Json::Value* en = member(&target, k == 0 ? "En0" : "En1");
        Json::Value* time = member(&target, k == 0 ? "Time0" : "Time1");
        if (en == nullptr || time == nullptr)
            return 0;
        *en = flag;
        *time = word;
    }
    return 1;
}

int CExtCfgInfoProcessor::processNASChnTimeT2C(Json::Value& channels, const Json::Value& chnTime)
{
    if (!jsonIsArrayOrNull(chnTime)) {
        logError(EXT_FN("processNASChnTimeT2C"), __LINE__, "f5 channel time is not array!\n");
        return 0;
    }
    for (Json::ArrayIndex i = 0; i < chnTime.size(); ++i) {
        if (!chnTime[i].isArray())
            continue;
        for (Json::ArrayIndex j = 0; j < chnTime[i].size(); ++j) {
            if (Json::Value* section = element(element(&channels, i), j))
                chnTime2TimeSchedule(*section, chnTime[i][j]);
        }
    }
    return 1;
}

int CExtCfgInfoProcessor::chnTime2TimeSchedule(Json::Value& section, const Json::Value& f5)
{
    const char* const flags[] = {"En0", "En1"};
    const char* const times[] = {"Time0", "Time1"};
    for (int k = 0; k < 2; ++k) {
        const Json::Value& flag = jsonMember(f5, flags[k]);
        const Json::Value& time = jsonMember(f5, times[k]);
        if (!flag.isBool() || !time.isString())
            continue;
        std::string text = std::string(flag.asBool() ? "1" : "0") + " " + time.asString();
        if (text.size() > kSectionTextMax)
            text.resize(kSectionTextMax);
        if (Json::Value* place = element(&section, k))
            *place = text;
    }
    return 1;
}

int CExtCfgInfoProcessor::Cfg2HealthMailTable(Json::Value& table, const Json::Value& email)
{
    const Json::Value& report = jsonMember(email, "HealthReport");
    if (!jsonHasMember(email, "HealthReport") || !jsonIsObjectOrNull(report)) {
        logError(EXT_FN("Cfg2HealthMailTable"), __LINE__, "no health report!\n");
        return 0;
    }
    copyMember(report, "Enable", &table, "En", &isBool);
    const Json::Value& seconds = jsonMember(report, "Interval");
    if (isInt(seconds)) {
        if (Json::Value* minutes = member(&table, "Interval"))
            *minutes = seconds.asInt() / 60;
    }
    return 1;
}

int CExtCfgInfoProcessor::HealthMailTable2Cfg(const Json::Value& table, Json::Value& email)
{
    const Json::Value& minutes = jsonMember(table, "Interval");
    const int64_t seconds = isInt(minutes) ? static_cast<int64_t>(minutes.asInt()) * 60 : 0;
    if (seconds < INT32_MIN || seconds > INT32_MAX) {
        logError(EXT_FN("HealthMailTable2Cfg"), __LINE__, "Interval is out of range!\n");
        return 0;
    }
    Json::Value* report = member(&email, "HealthReport");
    copyMember(table, "En", report, "Enable", &isBool);
    if (isInt(minutes)) {
        if (Json::Value* place = member(report, "Interval"))
            *place = static_cast<Json::Int>(seconds);
    }
    return 1;
}

}  // namespace DVRIP
}  // namespace Zolva
