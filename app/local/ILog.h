// Manager::ILog ("Log"): the device log, which the DVRIP log manager adds
// entries to and the JSON-RPC service "log" searches, appends to, clears,
// pauses and resumes. No component of this device implements it; callers
// look it up and take their failure path when it is missing. Every
// operation of the base sets the last error 0x10030010 and answers false.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

class ILog : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Log"; }

    // Adds one entry: its name ("SetCurrentTime", "Data.StartPlay" ...), its
    // content and a flags word (0).
    virtual bool addLog(const char* name, const Json::Value& data, int flags);
    // Adds one entry of a client: its type, its detail (an object), the
    // device it concerns ("" for this one) and the user (null: none given).
    virtual bool append(const char* type, const Json::Value& detail, const char* device, const char* user);
    // Empties the log.
    virtual bool clear();
    virtual bool getSummary(Json::Value& summary);
    // A search: startFind gives its token; doFind reads up to `count` items
    // from where the last read stopped, doSeekFind from `offset`; `found`
    // is the number of items given; getCount the number the search found.
    virtual bool startFind(const Json::Value& condition, int& token);
    virtual bool doFind(int token, unsigned int count, int& found, Json::Value& items);
    virtual bool stopFind(int token);
    // Pauses and resumes the recording of entries.
    virtual bool stop();
    virtual bool resume();
    virtual bool doSeekFind(int token, int offset, int count, int& found, Json::Value& items);
    virtual bool getCaps(Json::Value& caps);
    virtual bool getCount(int token, int& count);
};

} // namespace Manager
} // namespace Zolva
