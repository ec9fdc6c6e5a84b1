#include "app/local/MagicBox.h"

#include <cstring>

#include <json/value.h>

#include "app/local/DeviceIdentity.h"
#include "app/local/IniFile.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace Manager {

namespace {

int clampChannels(int n)
{
    if (n < 0) {
        return 0;
    }
    return n > CMagicBox::maxChannels ? CMagicBox::maxChannels : n;
}

} // namespace

CMagicBox::CMagicBox() = default;
CMagicBox::~CMagicBox() = default;

void CMagicBox::destroy()
{
    delete this;
}

Infra::CVersion CMagicBox::getVersion()
{
    return Infra::CVersion("CMagicBox", 1, 0, 0, "", __DATE__);
}

bool CMagicBox::getDeviceClass(std::string& type)
{
    type = kDeviceClass;
    return true;
}

bool CMagicBox::getDeviceType(std::string& type)
{
    type = kDeviceType;
    return true;
}

bool CMagicBox::getSerialNo(std::string& serial)
{
    serial = kDeviceSerialNo;
    return true;
}

void CMagicBox::readDefinition()
{
    // Two threads asking first both read the file and store the same values.
    CIniFile ini;
    ini.load(definitionFile);
    if (m_localInputs.load() < 0) {
        m_localInputs = clampChannels(ini.getInt("InputChannel", "MaxLocalChannel", 0));
    }
    if (m_networkInputs.load() < 0) {
        m_networkInputs = clampChannels(ini.getInt("InputChannel", "MaxNetChannel", 0));
    }
}

bool CMagicBox::getProductDefinition(const char* name, Json::Value& value)
{
    if (name == nullptr) {
        return false;
    }
    if (m_localInputs.load() < 0 || m_networkInputs.load() < 0) {
        readDefinition();
    }
    const int local = m_localInputs.load();
    const int network = m_networkInputs.load();
    if (std::strcmp(name, "MaxRemoteInputChannels") == 0) {
        value = local + network;
    } else if (std::strcmp(name, "MaxLocalInputChannels") == 0) {
        value = local;
    } else if (std::strcmp(name, "MaxNetInputChannels") == 0) {
        value = network;
    }
    return true;
}

} // namespace Manager
} // namespace Zolva
