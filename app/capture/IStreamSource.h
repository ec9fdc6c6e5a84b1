// Stream::IStreamSource ("StreamSource"): the live stream of a channel as
// finished media frames. `start` attaches a frame procedure and makes frames
// flow; `stop` detaches it, and the source goes idle when none is left.
// Once `stop` returns, the procedure is not running on another thread and
// is not called again.
// Procedures run on the source's delivery thread (for a local channel, the
// channel's encoder thread).
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Zolva {
namespace Stream {

class CMediaFrame;

class IStreamSource : public Component::IUnknown
{
public:
    typedef Infra::TFunction1<void, CMediaFrame&> Proc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        // The source of (channel, stream type); the protocol names the
        // caller's protocol family.
        virtual Component::IUnknown* create(int channel, int streamType, const std::string& protocol) = 0;
    };

    static const char* iid() { return "StreamSource"; }

    virtual bool start(Proc proc) = 0;
    virtual bool stop(Proc proc) = 0;
};

} // namespace Stream
} // namespace Zolva
