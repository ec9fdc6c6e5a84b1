// Manager::CEventManager: the device event manager. This device raises and
// stores no events, so every operation keeps the interface's "not
// implemented" answer. One object per process; destroy does nothing.
#pragma once

#include "app/local/IEventManager.h"

namespace Zolva {
namespace Manager {

class CEventManager : public IEventManager
{
public:
    static CEventManager* instance();

    void destroy() override;
    Infra::CVersion getVersion() override;

private:
    CEventManager();
    ~CEventManager() override;
};

} // namespace Manager
} // namespace Zolva
