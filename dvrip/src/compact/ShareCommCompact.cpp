#include "dvrip/src/compact/ShareCommCompact.h"

#include <new>

#include <json/value.h>

#include "app/local/IDevCommPort.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/CompactConfig.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::CommAttribute;

namespace {

const uint32_t kBaudRates[] = {0, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kBaudCodes = sizeof kBaudRates / sizeof kBaudRates[0];
const char* const kParityNames[] = {"", "Odd", "Even", "None", "Mark", "Space"};

// The parity codes a line knows: all five on RS-232, the first three on
// RS-485.
int lastParityCode(bool rs485)
{
    return rs485 ? 3 : 5;
}

}  // namespace

uint32_t shareCommBaudRate(uint8_t code)
{
    return code < kBaudCodes ? kBaudRates[code] : 0;
}

bool shareCommMultiPort()
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box)
        return false;
    Json::Value config;
    box->getProductDefinition("ShareComConfig", config);
    const Json::Value& multi = Utils::jsonMember(config, "multiCom");
    const Json::Value& enable = Utils::jsonMember(multi, "Enable");
    return multi.isObject() && enable.isBool() && enable.asBool();
}

CShareCommCompact::CShareCommCompact(uint32_t portType, uint32_t port)
    : m_uPort(port), m_uPortType(portType), m_multiCom(shareCommMultiPort()), m_attached(false)
{
    DVRIP_INFO("%s::%s:%d m_uPort(%d) m_uPortType(%d)\n", __FILE__, __func__, __LINE__, m_uPort, m_uPortType);
}

Infra::CVersion CShareCommCompact::getVersion()
{
    return Infra::CVersion("CShareComm", 1, 0, 0, "", "Jul 19 2017");
}

const char* CShareCommCompact::tableName() const
{
    return isRs485() && !m_multiCom ? "Ptz" : "Comm";
}

uint32_t CShareCommCompact::entryIndex() const
{
    return isRs485() && !m_multiCom ? 0 : m_uPort;
}

bool CShareCommCompact::loadTable(Json::Value& table, const char* function)
{
    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config) {
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, function, __LINE__);
        return false;
    }
    config->getConfig(tableName(), table);
    if (table.isNull() || !table.isArray() || entryIndex() >= table.size()) {
        DVRIP_ERROR("%s::%s:%d m_uPort is over config table size!\n", __FILE__, function, __LINE__);
        return false;
    }
    return true;
}

bool CShareCommCompact::setCommConfig(CommAttribute attribute)
{
    Json::Value table;
    if (!loadTable(table, __func__))
        return false;
    Json::Value* entry = writableEntry(table, entryIndex());
    if (entry == nullptr || !Utils::jsonIsArrayOrNull(Utils::jsonMember(*entry, "Attribute")))
        return false;
    if (!isRs485())
        (*entry)["Mode"] = "";
    else if (m_multiCom)
        (*entry)["Mode"] = "485";

    Json::Value& line = (*entry)["Attribute"];
    if (attribute.baudRate < 1 || attribute.baudRate >= kBaudCodes) {
        DVRIP_ERROR("%s::%s:%d baudRate invalid! baudRate(%d)\n", __FILE__, __func__, __LINE__, attribute.baudRate);
        return false;
    }
    line[0] = kBaudRates[attribute.baudRate];
    line[1] = attribute.dataBits;
    switch (attribute.stopBits) {
    case 1:
        line[3] = "1";
        break;
    case 2:
        line[3] = isRs485() ? "2" : "1.5";
        break;
    case 3:
        line[3] = "2";
        break;
    default:
        DVRIP_ERROR("%s::%s:%d stopBit invalid! stopBit(%d)\n", __FILE__, __func__, __LINE__, attribute.stopBits);
        return false;
    }
    if (attribute.parity < 1 || attribute.parity > lastParityCode(isRs485())) {
        DVRIP_ERROR("%s::%s:%d verify invalid! parity(%d)\n", __FILE__, __func__, __LINE__, attribute.parity);
        return false;
    }
    line[2] = kParityNames[attribute.parity];

    Component::TComPtr<Manager::IConfigManager> config = compactConfigManager();
    if (!config)
        return false;
    int options = 0;
    const bool stored = submitCompactConfig(config, tableName(), table, options);
    if (stored && (options & 2) != 0) {
        // The new line settings take effect after a restart.
        if (Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>())
            box->reboot();
    }
    return stored;
}

bool CShareCommCompact::queryCommStatesAndAttributes(uint8_t& attached, CommAttribute& attribute)
{
    attached = m_attached ? 1 : 0;
    if (!m_attached)
        return true;
    Json::Value table;
    if (!loadTable(table, __func__))
        return false;
    const Json::Value& entry = table[entryIndex()];
    const Json::Value& line = Utils::jsonMember(entry, "Attribute");

    const std::string stop = Utils::jsonToString(Utils::jsonIndex(line, 3));
    const bool rs485Line = std::string(tableName()) == "Ptz" || Utils::jsonGetString(entry, "Mode") == "485";
    uint8_t stopCode = 1;
    if (stop == "1.5")
        stopCode = 2;
    else if (stop == "2")
        stopCode = rs485Line ? 2 : 3;

    const std::string parity = Utils::jsonToString(Utils::jsonIndex(line, 2));
    uint8_t parityCode = 1;
    for (int code = 1; code <= lastParityCode(isRs485()); ++code)
        if (parity == kParityNames[code])
            parityCode = static_cast<uint8_t>(code);

    const uint32_t baud = Utils::jsonToUInt(Utils::jsonIndex(line, 0));
    int baudCode = -1;
    for (int code = 0; code < kBaudCodes && baudCode < 0; ++code)
        if (kBaudRates[code] == baud)
            baudCode = code;
    if (baudCode < 0) {
        DVRIP_ERROR("%s::%s:%d baudRate invalid!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    attribute.baudRate = static_cast<uint8_t>(baudCode);
    attribute.dataBits = static_cast<uint8_t>(Utils::jsonToUInt(Utils::jsonIndex(line, 1)));
    attribute.stopBits = stopCode;
    attribute.parity = parityCode;
    return true;
}

uint32_t CShareCommCompact::findDevCommPort()
{
    if (m_multiCom)
        return m_uPort;
    int count = 0;
    Component::getFactoryCount<Comm::IDevCommPort>(count, Component::localClassId, Component::emptyServerInfo);
    const char* bus = isRs485() ? "RS-485" : "RS-232";
    for (int i = 0; i < count; ++i) {
        Component::TComPtr<Comm::IDevCommPort> port =
            Component::getComponentInstance<Comm::IDevCommPort>(i, Component::localClassId, Component::emptyServerInfo);
        if (!port) {
            DVRIP_ERROR("%s,%d Failed to get DevComm component!\n", __FILE__, __LINE__);
            return 0;
        }
        Json::Value attributes;
        if (port->getAttribute(attributes) && Utils::jsonGetString(attributes, "Bus") == bus)
            return static_cast<uint32_t>(i);
    }
    return m_uPort;
}

namespace {

Component::TComPtr<Comm::IDevCommPort> devCommPort(uint32_t number)
{
    Component::TComPtr<Comm::IDevCommPort> port = Component::getComponentInstance<Comm::IDevCommPort>(
        static_cast<int>(number), Component::localClassId, Component::emptyServerInfo);
    if (!port)
        DVRIP_ERROR("%s,%d Failed to get DevComm component!\n", __FILE__, __LINE__);
    return port;
}

}  // namespace

bool CShareCommCompact::writeCommData(const uint8_t* data, int32_t length)
{
    Component::TComPtr<Comm::IDevCommPort> port = devCommPort(findDevCommPort());
    if (!port)
        return false;
    int32_t written = 0;
    return port->write(data, length, written);
}

bool CShareCommCompact::setCommDataProc(bool attach, DataProc proc)
{
    Component::TComPtr<Comm::IDevCommPort> port = devCommPort(findDevCommPort());
    if (!port)
        return false;
    const bool done = attach ? port->attach(proc) : port->detach(proc);
    // Only a receiver that really is attached counts.
    if (done)
        m_attached = attach;
    return done;
}

bool CShareCommCompact::setRecordCommData(int32_t)
{
    DVRIP_INFO("%s::%s:%d !\n", __FILE__, __func__, __LINE__);
    return true;
}

namespace {

class CShareCommFactory
    : public Zolva2ProtocolCompact::TMapCompactFactory<Zolva2ProtocolCompact::IShareCommCompact, CShareCommCompact,
                                                       uint32_t> {
public:
    Component::IUnknown* create(uint32_t portType, uint32_t port) override
    {
        return compactFor(port, [portType, port] { return new (std::nothrow) CShareCommCompact(portType, port); });
    }
};

}  // namespace

void initShareCommFactory()
{
    Zolva2ProtocolCompact::initCompactFactory<CShareCommFactory>();
}

}  // namespace DVRIP
}  // namespace Zolva
