// Manager::IPrintLog ("PrintLog"): a named print log of the device that a
// client searches with a token. Its factory makes an instance for a name.
// No component of this device implements it; the JSON-RPC service
// "printLog" takes its failure paths. Every operation of the base sets the
// last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

class IPrintLog : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(const char* name) = 0;
    };

    static const char* iid() { return "PrintLog"; }

    virtual bool getInfo(Json::Value& infos);
    virtual bool startFind(const Json::Value& condition, unsigned int& token);
    // Reads up to `count` entries of the search into `entries`; `found` is
    // the number read.
    virtual bool doFind(unsigned int token, unsigned int count, unsigned int& found, Json::Value& entries);
    virtual bool stopFind(unsigned int token);
};

} // namespace Manager
} // namespace Zolva
