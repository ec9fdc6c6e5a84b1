// Media::IEventManagerEx ("EventManagerEx"): carries the state events of
// the capture tasks ("Warning" while a task cannot grab pictures, "Normal"
// when it recovers) to their one subscriber, the main window.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Zolva {
namespace Media {

class IEventManagerEx : public Component::IUnknown
{
public:
    // (channel, state text).
    typedef Infra::TFunction2<void, int, const char*> Proc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "EventManagerEx"; }

    // The procedure replaces the subscriber.
    virtual bool attach(Proc proc);
    virtual bool detach(Proc proc);
    // Calls the subscriber on the calling thread.
    virtual bool notify(int channel, const char* state);
};

} // namespace Media
} // namespace Zolva
