// An event manager for the tests: records every notification, keeps the
// attached handlers (so a test can deliver events as the device would) and
// answers getEventIndexes from a table the test fills.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IEventManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIPTest {

class FakeEventManager : public TFake<Manager::IEventManager> {
public:
    struct Note {
        std::string code;
        int index;
        int action;
        Json::Value data;
    };

    bool notify(const std::string& code, int index, int action, const Json::Value* param,
                const Json::Value* data) override
    {
        Infra::CGuard guard(lock);
        notes.push_back(Note{code, index, action, data != nullptr ? *data : Json::Value()});
        return true;
    }
    bool getEventIndexes(const std::string& code, Json::Value& list) override
    {
        Infra::CGuard guard(lock);
        auto it = indexes.find(code);
        if (it == indexes.end()) {
            return false;
        }
        for (const Json::Value& v : it->second) {
            list.append(v);
        }
        return true;
    }
    bool attach(const char* code, EventProc proc) override
    {
        Infra::CGuard guard(lock);
        handlers[code].push_back(proc);
        return true;
    }
    bool detach(const char* code, EventProc proc) override
    {
        Infra::CGuard guard(lock);
        std::vector<EventProc>& list = handlers[code];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == proc) {
                list.erase(list.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }
    // Delivers one event to the handlers attached under `name`.
    void deliver(const std::string& name, const std::string& code, int index, int action, const Json::Value* data)
    {
        std::vector<EventProc> list;
        {
            Infra::CGuard guard(lock);
            list = handlers[name];
        }
        for (const EventProc& proc : list) {
            proc(code, index, action, nullptr, data);
        }
    }
    std::vector<Note> takeNotes()
    {
        Infra::CGuard guard(lock);
        std::vector<Note> out;
        out.swap(notes);
        return out;
    }

    Infra::CMutex lock;
    std::vector<Note> notes;
    std::map<std::string, std::vector<Json::Value>> indexes;
    std::map<std::string, std::vector<EventProc>> handlers;
};

} // namespace DVRIPTest
} // namespace Zolva
