// Comm::IDevCommPort ("DevCommPort"): one serial port of the device (its
// factory is given the port number and counts the ports). No component of
// this device implements it, so every lookup comes back empty and callers
// take their failure path. Only the operations that callers here use are
// declared; each sets the last error 0x10030010 and answers false by
// default.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Comm {

class IDevCommPort : public Component::IUnknown
{
public:
    // Receives what the port reads: (bytes, length).
    typedef Infra::TFunction2<void, const uint8_t*, int32_t> DataProc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int port) = 0;
        // The number of serial ports (Component::getFactoryCount).
        virtual bool query(int& count) = 0;
    };

    static const char* iid() { return "DevCommPort"; }

    // attributes: "Bus" is "RS-232" or "RS-485", among others.
    virtual bool getAttribute(Json::Value& attributes);
    virtual bool attach(DataProc proc);
    virtual bool detach(DataProc proc);
    // written: the bytes the port took.
    virtual bool write(const uint8_t* data, int32_t length, int32_t& written);
};

} // namespace Comm
} // namespace Zolva
