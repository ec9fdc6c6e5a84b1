// Stream::IVideoStreamPort ("Stream::VideoStreamPort"): delivers one
// encoder's stream to a JSON-RPC client. `start` opens it for a control
// session and answers a port number and an authentication text; a second
// session that presents that text is bound with `startSub` and gets the
// stream through its data procedure, one call per unit of data, on the
// port's own thread, until `stopSub`. Its factory makes a port from the
// encoder's channel, group and stream type. No component of this device
// implements it; every operation of the base sets the last error
// 0x10030010 and answers false.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Stream {

class IVideoStreamPort : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel, int group, int stream) = 0;
    };

    // (data, length, extra packet or null, result): result 0 when the unit
    // was queued, -1 when the session takes no messages, -2 when a part
    // could not be queued. A procedure that is no longer served leaves
    // result as the port set it.
    typedef Infra::TFunction4<void, const uint8_t*, int, Memory::CPacket*, int&> DataProc;

    static const char* iid() { return "Stream::VideoStreamPort"; }

    virtual bool start(int session, int& port, std::string& authInfo);
    virtual bool stop(int session);
    // Ends the binding made with `authInfo`; no data call starts after it.
    virtual bool stopSub(const char* authInfo);
    virtual bool getMediaInfoType(std::string& type);
    virtual bool startSub(int session, const char* authInfo, uint32_t encoderObject, DataProc proc);
};

} // namespace Stream
} // namespace Zolva
