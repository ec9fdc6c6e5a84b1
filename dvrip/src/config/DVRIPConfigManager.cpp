#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/config/DVRIPConfigManager.h"

#include <json/value.h>

#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/RecordEngine.h"
#include "netframework/SockAddrIPv4.h"

namespace Zolva {
namespace DVRIP {

namespace {

std::string operationName(const char* direction, const char* name)
{
    return std::string("Zolva::DVRIP::CDVRIPConfigManager::") + direction + (name ? name : "");
}

// Reads every table of a get; an optional table the store refuses is left
// out of the returned mask.
bool readAll(CConfigAccess& access, std::span<const Config::TableSpec> tables, Json::Value& root, uint64_t& mask)
{
    mask = Config::allTables;
    root = Json::Value(Json::objectValue);
    for (size_t k = 0; k < tables.size(); ++k) {
        Json::Value table;
        if (!access.read(tables[k].name, table)) {
            if (!(tables[k].options & (Config::tableOptional | Config::tableOptionalGet)))
                return false;
            mask &= ~(uint64_t(1) << k);
            continue;
        }
        root[tables[k].name] = table;
    }
    return true;
}

// The set loop of records and texts: each table is read, converted and
// written before the next is read.
template <class Convert>
int writeEach(CConfigAccess& access, std::span<const Config::TableSpec> tables, Convert convert)
{
    if (!access)
        return 1;
    Json::Value root(Json::objectValue);
    for (size_t k = 0; k < tables.size() && k < 64; ++k) {
        Json::Value table;
        if (!access.read(tables[k].name, table)) {
            if (tables[k].options & Config::tableOptional)
                continue;
            return 1;
        }
        root[tables[k].name] = table;
        if (convert(root, uint64_t(1) << k) != 0)
            return 1;
        if (!(tables[k].options & Config::tableReadOnly))
            access.write(tables[k].name, root[tables[k].name]);
    }
    return access.result();
}

}  // namespace

CDVRIPConfigManager* CDVRIPConfigManager::instance()
{
    static CDVRIPConfigManager manager;
    return &manager;
}

int CDVRIPConfigManager::getRecord(const Config::RecordSpec& spec, uint8_t* record, size_t length, int channel,
                                   int entries)
{
    CConfigAccess access(operationName("get", spec.name));
    Json::Value root;
    uint64_t mask = 0;
    if (!access || !readAll(access, spec.tables, root, mask))
        return 1;
    return Config::recordFromTables(spec, root, record, length, channel, entries < 0 ? channelCount() : entries,
                                    mask);
}

int CDVRIPConfigManager::setRecord(const Config::RecordSpec& spec, const uint8_t* record, size_t length, int channel,
                                   int entries)
{
    int n = entries < 0 ? channelCount() : entries;
    int first = 0;
    int count = 0;
    if (record == nullptr || !Config::channelWalk(spec, channel, n, length, first, count))
        return 1;
    CConfigAccess access(operationName("set", spec.name));
    return writeEach(access, spec.tables, [&](Json::Value& root, uint64_t mask) {
        return Config::recordToTables(spec, record, length, root, channel, n, mask);
    });
}

int CDVRIPConfigManager::getText(const Config::TextSpec& spec, std::string& text)
{
    CConfigAccess access(operationName("get", spec.name));
    Json::Value root;
    uint64_t mask = 0;
    if (!access || !readAll(access, spec.tables, root, mask))
        return 1;
    return Config::textFromTables(spec, root, text, mask);
}

int CDVRIPConfigManager::setText(const Config::TextSpec& spec, std::string_view text)
{
    CConfigAccess access(operationName("set", spec.name));
    return writeEach(access, spec.tables, [&](Json::Value& root, uint64_t mask) {
        return Config::textToTables(spec, text, root, mask);
    });
}

bool isReservedPort(int port)
{
    NetFramework::CSockAddrIPv4 address("0.0.0.0", static_cast<uint16_t>(port));
    return address.IsReservedPort() || port == 37777 || port == 37778;
}

}  // namespace DVRIP
}  // namespace Zolva
