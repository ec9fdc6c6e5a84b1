#include "dvrip/src/compact/LocalAlarmSetCompact.h"

#include <algorithm>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

enum class Side { inputs, outputs };

// What every operation starts with: the alarm component, the
// configuration manager, the number of entries to handle and the stored
// table of that side.
struct AlarmTable {
    Component::TComPtr<Manager::IConfigManager> config;
    Json::Value table;
    int count = 0;       // entries to handle
    int deviceCount = 0; // inputs or outputs of the device
};

// The alarm component and the configuration manager, and the number of
// entries to handle.
bool prepareAlarmTable(Side side, int32_t offered, AlarmTable& out)
{
    Component::TComPtr<Comm::IAlarm> alarm = Component::getLocalInstance<Comm::IAlarm>();
    if (!alarm) {
        DVRIP_ERROR("%s:%d Failed to get alarm component!\n", __FILE__, __LINE__);
        return false;
    }
    out.config = compactConfigManager();
    if (!out.config) {
        DVRIP_ERROR("%s:%d Failed to get config manager component!\n", __FILE__, __LINE__);
        return false;
    }
    int n = 0;
    if (side == Side::inputs)
        alarm->getInSlots(n);
    else
        alarm->getOutSlots(n);
    out.deviceCount = n;
    out.count = std::max(0, std::min(offered, n));
    return true;
}

bool readAlarmTable(Side side, AlarmTable& out)
{
    const char* name = side == Side::inputs ? "Alarm" : "AlarmOut";
    // A null table is an empty one: its entries read as false or 0.
    return out.config->getConfig(name, out.table) && Utils::jsonIsArrayOrNull(out.table);
}

bool loadAlarmTable(Side side, int32_t offered, AlarmTable& out)
{
    return prepareAlarmTable(side, offered, out) && readAlarmTable(side, out);
}

// Stored mode <-> DVRIP mode: 0 <-> 1, 1 <-> 0, 2 <-> 2; -1 for others.
int swappedMode(uint32_t mode)
{
    switch (mode) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        return -1;
    }
}

uint32_t storedMode(const Json::Value& table, int i)
{
    return Utils::jsonToUInt(Utils::jsonMember(Utils::jsonIndex(table, i), "Mode"));
}

}  // namespace

Infra::CVersion CLocalAlarmSetCompact::getVersion()
{
    return Infra::CVersion("CLocalAlarmSetCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CLocalAlarmSetCompact::getAlarmInEnable(uint8_t* states, int32_t& count)
{
    AlarmTable t;
    if (states == nullptr || !loadAlarmTable(Side::inputs, count, t))
        return false;
    for (int i = 0; i < t.count; ++i)
        states[i] = Utils::jsonToBool(Utils::jsonMember(Utils::jsonIndex(t.table, i), "Enable")) ? 1 : 0;
    count = t.count;
    return true;
}

bool CLocalAlarmSetCompact::getAlarmOutState(uint8_t* states, int32_t& count, uint8_t& hasOutputs)
{
    AlarmTable t;
    if (states == nullptr || !prepareAlarmTable(Side::outputs, count, t))
        return false;
    hasOutputs = t.deviceCount > 0 ? 1 : 0;
    if (!readAlarmTable(Side::outputs, t))
        return false;
    for (int i = 0; i < t.count; ++i)
        states[i] = storedMode(t.table, i) == 1 ? 1 : 0;
    count = t.count;
    return true;
}

bool CLocalAlarmSetCompact::setAlarmInEnable(const uint8_t* states, int32_t& count)
{
    AlarmTable t;
    if (states == nullptr || !loadAlarmTable(Side::inputs, count, t))
        return false;
    for (int i = 0; i < t.count; ++i) {
        if (Json::Value* entry = writableEntry(t.table, static_cast<Json::ArrayIndex>(i)))
            (*entry)["Enable"] = states[i] == 1;
    }
    count = t.count;
    return submitCompactConfig(t.config, "Alarm", t.table);
}

bool CLocalAlarmSetCompact::setAlarmOutState(const uint8_t* states, int32_t& count)
{
    AlarmTable t;
    if (states == nullptr || !loadAlarmTable(Side::outputs, count, t))
        return false;
    for (int i = 0; i < t.count; ++i) {
        if (states[i] != 1)
            continue;
        if (Json::Value* entry = writableEntry(t.table, static_cast<Json::ArrayIndex>(i)))
            (*entry)["Mode"] = 1;
    }
    count = t.count;
    return submitCompactConfig(t.config, "AlarmOut", t.table);
}

bool CLocalAlarmSetCompact::getAlarmOutMode(uint8_t* modes, int32_t& count)
{
    AlarmTable t;
    if (modes == nullptr || !loadAlarmTable(Side::outputs, count, t))
        return false;
    for (int i = 0; i < t.count; ++i) {
        int mode = swappedMode(storedMode(t.table, i));
        if (mode >= 0)
            modes[i] = static_cast<uint8_t>(mode);
    }
    count = t.count;
    return true;
}

bool CLocalAlarmSetCompact::setAlarmOutMode(const uint8_t* modes, int32_t& count)
{
    AlarmTable t;
    if (modes == nullptr || !loadAlarmTable(Side::outputs, count, t))
        return false;
    for (int i = 0; i < t.count; ++i) {
        int mode = swappedMode(modes[i]);
        if (mode < 0)
            continue;
        if (Json::Value* entry = writableEntry(t.table, static_cast<Json::ArrayIndex>(i)))
            (*entry)["Mode"] = mode;
    }
    count = t.count;
    return submitCompactConfig(t.config, "AlarmOut", t.table);
}

void initLocalAlarmSetCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<ILocalAlarmSetCompact, CLocalAlarmSetCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
