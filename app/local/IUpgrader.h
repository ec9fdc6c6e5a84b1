// Manager::IUpgrader ("Upgrader"): receives an upgrade package in pieces and
// writes it out when the upgrade is executed.
//
// Sequence: prepare, any number of appendData / appendBuffer, then execute
// (or cancel). Operations that this device does not implement set the last
// error 0x10030010 and answer false (the defaults below).
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Manager {

class IUpgrader : public Component::IUnknown
{
public:
    // Check record of setUrl, 256 bytes, cleared before it is filled.
    struct CheckInfo
    {
        uint8_t checkType;
        char checkSum[40]; // zero-terminated, at most 39 characters
        uint8_t reserved[215];
    };

    // One record of getUpdateSerial, fixed-width zero-terminated texts.
    struct UpdateSerial
    {
        char chip[16];
        char vendor[16];
        char serial[192];
        char language[128];
        char standard[4];
        char sn[32];
        char softwareVersion[64];
        char build[20];
        char tag[256];
        char tag2[296];
    };

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Upgrader"; }

    virtual bool prepare();
    virtual bool appendData(const Memory::CPacket& packet, int flag);
    virtual bool appendBuffer(const void* data, unsigned int length);
    virtual bool setFile(const char* name);
    virtual bool cancel();
    virtual bool execute(int autoReboot);
    virtual bool getState(Json::Value& state);
    virtual bool setPeripheralInfos(const Json::Value& list);
    virtual bool getChipList(Json::Value& list);
    virtual bool chooseChip(const char* chip);
    virtual bool check(Json::Value& info);
    virtual bool start();
    virtual bool setUrl(const char* url, const CheckInfo& check);
    // records: count entries on entry; count is set to the records filled.
    virtual bool getUpdateSerial(UpdateSerial* records, int& count);
};

static_assert(sizeof(IUpgrader::CheckInfo) == 256, "check record is 256 bytes");
static_assert(sizeof(IUpgrader::UpdateSerial) == 1024, "update serial record is 1024 bytes");

} // namespace Manager
} // namespace Zolva
