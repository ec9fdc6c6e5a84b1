// Manager::CEventManager: the device event manager. This device raises and
// stores no events, so every operation keeps the interface's "not
// implemented" answer. One object per process; destroy does nothing.
#pragma once

#include "app/local/IEventManager.h"
#include "infra/component/ProcessComponent.h"

namespace Zolva {
namespace Manager {

class CEventManager : public Component::TProcessComponent<CEventManager, IEventManager>
{
public:
    Infra::CVersion getVersion() override;

private:
    friend class Component::TProcessComponent<CEventManager, IEventManager>;
    CEventManager();
    ~CEventManager() override;
};

} // namespace Manager
} // namespace Zolva
