// Manager::CConfigManager: the configuration store of the device, one object
// per process (its factory keeps it).
//
// Owns the tables in memory and the file "config1" in the directory given
// to config(). Any thread may call it. The store lock (recursive) guards the
// tables and the file; observers are called after it is released, on the
// thread that made the change, so they may use the store themselves. The
// observer lists live as long as the object.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/RecursiveMutex.h"
#include "infra/infra3/Signal.h"

namespace Zolva {
namespace Manager {

class CConfigManager : public IConfigManager
{
public:
    // Table names are texts of 1 to maxNameLength characters.
    static constexpr size_t maxNameLength = 99;
    // Observers one table can have.
    static constexpr int observerCapacity = 20;

    CConfigManager();
    ~CConfigManager() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool config(const Json::Value& params) override;
    bool saveFile() override;
    bool getConfig(const char* name, Json::Value& table) override;
    bool setConfig(const char* name, const Json::Value& table, int& options, int flags) override;
    bool attachProc(const char* name, Proc proc) override;
    bool detachProc(const char* name, Proc proc, bool wait) override;
    bool getMemberNames(const char* name, Json::Value& names) override;

    // The path of the configuration file ("" before config()).
    std::string filePath() const;

private:
    typedef Infra::TSignal2<const Json::Value&, int&> Observers;

    static bool validName(const char* name);
    Observers* findObservers(const std::string& name, bool create);

    Json::Value m_params;
    std::string m_path;
    Json::Value m_tables;
    mutable Infra::CRecursiveMutex m_storeLock;
    std::map<std::string, std::unique_ptr<Observers>> m_observers;
    Infra::CMutex m_observerLock;
};

} // namespace Manager
} // namespace Zolva
