// CConfigAccess: one converter call's way to the configuration store. Looks
// up the configuration manager of the client "Local" when made, reads
// tables, and hands changed tables back with the DVRIP caller word 0 and the
// flags 0x100, OR-ing the words that come back into the result (the store
// acknowledges such a change without keeping it). Logs the converter
// messages with the qualified operation name it was given.
//
// Lives for one call on the caller's thread; holds the component until then.
#pragma once

#include <string>

#include "app/local/IConfigManager.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace DVRIP {

class CConfigAccess {
public:
    // operation: "Zolva::DVRIP::CDVRIPConfigManager::getGeneralConfig" and
    // the like; a missing manager is logged with it.
    explicit CConfigAccess(std::string operation);

    explicit operator bool() const { return static_cast<bool>(m_manager); }

    // getConfig; false (logged) when the store refuses the name or there is
    // no manager. A table that does not exist reads as null.
    bool read(const char* table, Json::Value& value);
    // setConfig with caller word 0 and the usual flags (0x100); ORs the
    // word into the result. The store's answer.
    bool write(const char* table, const Json::Value& value);
    // The OR of the caller words of every write so far.
    int result() const { return m_result; }

private:
    std::string m_operation;
    Component::TComPtr<Manager::IConfigManager> m_manager;
    int m_result = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
