// Media::CEventManager: hands the state events of the capture tasks to the
// one subscriber (the main window). One object per process; destroy does
// nothing.
//
// The subscriber runs on the thread that notifies (a capture thread); the
// procedure is copied under the lock and called without it.
#pragma once

#include "app/local/IEventManagerEx.h"
#include "infra/component/ProcessComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Media {

class CEventManager : public Component::TProcessComponent<CEventManager, IEventManagerEx>
{
public:
    Infra::CVersion getVersion() override;

    bool attach(Proc proc) override;
    bool detach(Proc proc) override;
    // Without a subscriber the event is dropped (answer true).
    bool notify(int channel, const char* state) override;

private:
    friend class Component::TProcessComponent<CEventManager, IEventManagerEx>;
    CEventManager();
    ~CEventManager() override;

    Infra::CMutex m_lock;
    Proc m_proc;
};

} // namespace Media
} // namespace Zolva
