// Manager::ILocales ("Locales"): the device's locale: calendar settings and
// the texts of the user's language. No component of this device implements
// it; callers look it up and take their failure path when it is missing.
// Only the operations that callers here use are declared; an operation that
// a component does not implement sets the last error 0x10030010 (the
// defaults below).
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Infra {
class CTime;
}

namespace Manager {

class ILocales : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Locales"; }

    // True when the day of `time` is a holiday. Default: false.
    virtual bool isHoliday(const Infra::CTime& time);
    // The text of the user's language for a text or key (a log type name,
    // a JSON member name, a word); lists come back separated by "|".
    // Default: the text itself, as a locale without the entry shows it.
    virtual std::string translate(const std::string& text);

    // The operations of the JSON-RPC service "locales". Defaults: false.
    // Applies a configuration (the request's whole "params").
    virtual bool config(const Json::Value& params);
    virtual bool setLanguage(const char* language);
    virtual bool getLanguageList(Json::Value& list);
    // The text with its references replaced; false when it cannot be
    // parsed.
    virtual bool getParsedString(const char* text, std::string& parsed);
    virtual bool getCaps(Json::Value& caps);
    // The string of the user's language stored under key.
    virtual bool loadString(const char* key, std::string& value);
};

} // namespace Manager
} // namespace Zolva
