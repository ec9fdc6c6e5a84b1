// Storage::IMediaFileReader ("MediaFileReader"): reads recorded media files
// and hands their data to an attached procedure on the reader's own
// thread. No component of this device implements it, so creating one fails
// and callers take their failure path. Only the operations that callers
// here use are declared; each sets the last error 0x10030010 and answers
// false by default.
#pragma once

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

namespace Storage {

class IMediaFileReader : public Component::IUnknown
{
public:
    // Data of the reader: (its progress value, a data packet, the result of
    // passing them on, written by the procedure).
    typedef Infra::TFunction3<void, const Json::Value&, const Memory::CPacket&, int&> DataProc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "MediaFileReader"; }

    // Ends the reader's notifications to `proc` (an empty one: all of
    // them); with wait set, waits for a call that runs on another thread.
    virtual bool detach(const DataProc& proc, int wait);
    virtual bool stop();
    // Starts reading the files named by `filePaths` with the reading
    // options.
    virtual bool startEx(const Json::Value& filePaths, const Json::Value& options);
    virtual bool attachProc(const DataProc& proc);
    // With wait set, returns only once no call of `proc` runs.
    virtual bool detachProc(const DataProc& proc, int wait);
};

} // namespace Storage
} // namespace Zolva
