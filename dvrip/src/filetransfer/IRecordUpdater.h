// Manager::IRecordUpdater ("RecordUpdater"): imports and exports a record
// list (for example the traffic black list) as a file. The factory makes one
// object per list name. No component of this device implements it; callers
// look it up and take their failure path when it is missing. Only the
// operations that callers here use are declared.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Manager {

class IRecordUpdater : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        // `name`: the list ("TrafficBlackList", "TrafficRedList").
        virtual Component::IUnknown* create(const char* name) = 0;
    };

    static const char* iid() { return "RecordUpdater"; }

    // (path, format "CSV", character set "GB2312", a value out). False with
    // the thread's last error set on failure.
    virtual bool importFile(const char* path, const char* format, const char* charset, int& value) = 0;
    virtual bool exportFile(const char* path, const char* format, const char* charset, int& value) = 0;
    virtual bool stopFileImport() = 0;
    virtual bool stopFileExport() = 0;
};

} // namespace Manager
} // namespace Zolva
