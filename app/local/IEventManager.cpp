#include "app/local/IEventManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IEventManager::notify(const std::string&, int, int, const Json::Value*, const Json::Value*)
{
    return notImplemented();
}
bool IEventManager::enumActiveEvents(EnumProc, EnumProc) { return notImplemented(); }
bool IEventManager::getEventIndexes(const std::string&, Json::Value&) { return notImplemented(); }
bool IEventManager::getEventData(const std::string&, int, const std::string&, Json::Value&)
{
    return notImplemented();
}
bool IEventManager::getEventMask(const std::string&, uint32_t&) { return notImplemented(); }
bool IEventManager::getCaps(Json::Value&) { return notImplemented(); }
bool IEventManager::confirmEvent(const std::string&, int, const std::string&) { return notImplemented(); }
bool IEventManager::confirmEventByPassword(const char*, const char*, int, const char*) { return notImplemented(); }
bool IEventManager::attach(const char*, EventProc) { return notImplemented(); }
bool IEventManager::detach(const char*, EventProc) { return notImplemented(); }
bool IEventManager::receipt(uint32_t) { return notImplemented(); }
bool IEventManager::getEventLink(const char*, EventLink&) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
