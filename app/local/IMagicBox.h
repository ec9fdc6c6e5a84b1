// Manager::IMagicBox ("MagicBox"): the device's identity, its product
// definition and system control.
//
// This device answers its class, type, serial number and the channel limits
// of the product definition; every other operation sets the last error
// 0x10030010 and answers false (the defaults below).
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Infra {
class CTime;
}

namespace Manager {

class IMagicBox : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "MagicBox"; }

    virtual bool config(const Json::Value& params);
    virtual bool exit();
    virtual bool restart();
    virtual bool shutdown();
    virtual bool reboot();
    virtual bool beep(unsigned int hertz, unsigned int params);
    virtual bool getProcessInfo(std::string& info);
    virtual bool getDeviceClass(std::string& type);
    virtual bool getDeviceType(std::string& type);
    virtual bool getHardwareVersion(std::string& version);
    virtual bool getSerialNo(std::string& serial);
    virtual bool getCPUCount(unsigned int& count);
    virtual bool getCPUUsage(unsigned int index, unsigned int& usage);
    virtual bool getMemoryInfo(double& total, double& free);
    virtual bool getLocalNo(unsigned int& number);
    virtual bool getMachineName(std::string& name);
    // "MaxLocalInputChannels", "MaxNetInputChannels" and
    // "MaxRemoteInputChannels" (their sum) as integers; any other name leaves
    // value as it was and still answers true. False only for a null name.
    virtual bool getProductDefinition(const char* name, Json::Value& value);
    virtual bool getExitTime(Infra::CTime& time);
    virtual bool getExitState(int& state);
    virtual bool isAppAutoStart(bool& autoStart);
    virtual bool getSystemInfo(Json::Value& info);
    virtual bool getVendor(std::string& vendor);
    virtual bool getSubModules(Json::Value& subModules);
    virtual bool getBootParameter(const Json::Value& names, Json::Value& table);
    virtual bool getSoftwareVersion(Json::Value& version);
    virtual bool resetSystem();
    virtual bool getSystemInfoNew(Json::Value& info);
    virtual bool getMainBoardCount(unsigned int& count);
    virtual bool getVideoChipType(std::string& type);
    virtual bool getProcessInfoEx(Json::Value& info);
    virtual bool getUpTime(Json::Value& info);
    virtual bool get2DCode(const char* type, std::string& code);
    virtual bool setDeviceParam(const char* type, const char* value, const char* check);
    virtual bool needReboot(int reserved);
    virtual bool getEnv(const char* name, std::string& value);
    virtual bool setEnv(const char* name, const char* value);
    // buffer: 256 bytes.
    virtual bool getHardwareType(char* buffer);
};

} // namespace Manager
} // namespace Zolva
