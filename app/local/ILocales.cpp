#include "app/local/ILocales.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool ILocales::isHoliday(const Infra::CTime&) { return notImplemented(); }

std::string ILocales::translate(const std::string& text)
{
    notImplemented();
    return text;
}

bool ILocales::config(const Json::Value&) { return notImplemented(); }
bool ILocales::setLanguage(const char*) { return notImplemented(); }
bool ILocales::getLanguageList(Json::Value&) { return notImplemented(); }
bool ILocales::getParsedString(const char*, std::string&) { return notImplemented(); }
bool ILocales::getCaps(Json::Value&) { return notImplemented(); }
bool ILocales::loadString(const char*, std::string&) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
