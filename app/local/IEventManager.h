// Manager::IEventManager ("EventManager"): the device event manager behind
// the DVRIP alarm code and the JSON-RPC event services.
//
// This device raises and stores no events: every operation sets the last
// error 0x10030010 and answers false (the defaults below).
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

class IEventManager : public Component::IUnknown
{
public:
    // Action values of an event.
    enum Action { actionStart = 0, actionStop = 1, actionConfig = 2, actionLatch = 3,
                  actionPulse = 4, actionState = 5, actionConfirm = 6 };

    // An active event as enumActiveEvents reports it.
    struct EventState
    {
        std::string code;
        int index = 0;
        const Json::Value* param = nullptr; // null: none
        const Json::Value* data = nullptr;  // null: none
    };

    // Names linked to an event code: count, then up to 19 names of 32 bytes.
    struct EventLink
    {
        uint32_t count;
        char names[19][32];
    };

    // Event handler: (code, index, action, param or null, data or null).
    typedef Infra::TFunction5<void, const std::string&, int, int, const Json::Value*, const Json::Value*> EventProc;
    typedef Infra::TFunction1<bool, const EventState&> EnumProc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "EventManager"; }

    virtual bool notify(const std::string& code, int index, int action, const Json::Value* param,
                        const Json::Value* data);
    virtual bool enumActiveEvents(EnumProc proc, EnumProc reserved);
    virtual bool getEventIndexes(const std::string& code, Json::Value& indexes);
    virtual bool getEventData(const std::string& code, int index, const std::string& name, Json::Value& data);
    virtual bool getEventMask(const std::string& code, uint32_t& mask);
    virtual bool getCaps(Json::Value& caps);
    virtual bool confirmEvent(const std::string& code, int index, const std::string& name);
    virtual bool confirmEventByPassword(const char* password, const char* code, int index, const char* name);
    // Registers a handler for the events of one code.
    virtual bool attach(const char* code, EventProc proc);
    virtual bool detach(const char* code, EventProc proc);
    virtual bool receipt(uint32_t eventId);
    virtual bool getEventLink(const char* code, EventLink& link);

    // The JSON-RPC side names attach and detach so.
    bool attachAction(const char* code, EventProc proc) { return attach(code, proc); }
    bool detachAction(const char* code, EventProc proc) { return detach(code, proc); }
};

} // namespace Manager
} // namespace Zolva
