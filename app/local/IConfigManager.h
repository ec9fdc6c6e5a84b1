// Manager::IConfigManager: the device's configuration store ("ConfigManager").
//
// One JSON object of named tables, kept in the file "config1". Every
// component reads and writes configuration only through this interface.
// Operations that this device does not implement set the last error
// 0x10030010 and answer false; those are the defaults below.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Manager {

class IConfigManager : public Component::IUnknown
{
public:
    // The options word of the writers whose changes are stored: the start-up
    // defaults, the GUI and the device components. Any other value is
    // acknowledged with true and changes nothing.
    static constexpr int localCaller = 0xffff;
    // The flags word most callers pass to setConfig; it is not read.
    static constexpr int defaultFlags = 256;

    // Observer of one table: (new table, the caller's options word). Called
    // on the thread that changed the table, after the store's lock is left.
    typedef Infra::TFunction2<void, const Json::Value&, int&> Proc;
    // Change procedure of the subscription form (attach/detach):
    // (table name, new table, a word that is not used).
    typedef Infra::TFunction3<void, const char*, const Json::Value&, int> ChangeProc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "ConfigManager"; }

    // Loads "config1" from the directory params["FirstPath"].
    virtual bool config(const Json::Value& params);
    virtual bool deleteFile();
    virtual bool saveFile();
    // table = the stored table, null when there is none. False only for a
    // null, empty or over-long (100 characters or more) name.
    virtual bool getConfig(const char* name, Json::Value& table);
    // Stores the table when options is localCaller: false for an invalid
    // name, an unchanged table or a failed save. See localCaller.
    virtual bool setConfig(const char* name, const Json::Value& table, int& options, int flags);
    virtual bool getDefault(const char* name, Json::Value& table);
    virtual bool setDefault(const char* name, const Json::Value& table);
    virtual bool attach(const char* name, ChangeProc proc);
    // Adds an observer of the named table (at most 20 per table); false when
    // it is empty, already attached or the list is full.
    virtual bool attachProc(const char* name, Proc proc);
    virtual bool detach(const char* name, ChangeProc proc, int wait);
    // Removes an observer; with wait set, waits while it runs on another
    // thread. True when the table has no observer list at all.
    virtual bool detachProc(const char* name, Proc proc, bool wait);
    virtual bool attachProcEx(const char* name, Proc proc);
    virtual bool detachProcEx(const char* name, Proc proc, bool wait);
    virtual bool restore(const Json::Value& names, int& options);
    virtual bool restoreExcept(const Json::Value& names, int& options);
    virtual bool deleteConfig(const char* name, int& options, int flags);
    virtual bool setTemporaryConfig(const char* name, const Json::Value& table, int& options, int flags);
    virtual bool restoreTemporaryConfig(const char* name, int& options);
    virtual bool getMemberNames(const char* name, Json::Value& names);
    virtual bool getConfigEx(const char* name, Json::Value& table);
    virtual bool setConfigEx(const char* name, const Json::Value& table, int& options, int flags);
    virtual bool importPackConfig(int64_t length, const Memory::CPacket& data);
    virtual bool exportPackConfig(int64_t& length, Memory::CPacket& data);
    virtual bool copyConfig(int channel, const Json::Value& names, const Json::Value& destinations,
                            Json::Value& failed);
    virtual bool setChannelConfig(const char* name, const Json::Value& tables, const Json::Value& channels,
                                  int& options, int flags);
    virtual bool getVideoAnalyseConfig(const Json::Value& config, Json::Value& table);
    virtual bool setVideoAnalyseConfig(const Json::Value& config, Json::Value& options);
    virtual bool getFailureDetail(const char* name, Json::Value& detail);
};

} // namespace Manager
} // namespace Zolva
